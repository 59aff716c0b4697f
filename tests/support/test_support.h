// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the tests: known-answer vectors and an isolated key store.
#pragma once

#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quendavir::testing {

inline std::filesystem::path DataPath(const std::string& name) {
    return std::filesystem::path(QUENDAVIR_TEST_DATA_DIR) / name;
}

// One JSON object per line of tests/data/<name>.
inline std::vector<nlohmann::json> LoadVectors(const std::string& name) {
    std::ifstream in(DataPath(name));
    if (!in) throw std::runtime_error("cannot open test vectors " + name);
    std::vector<nlohmann::json> cases;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) cases.push_back(nlohmann::json::parse(line));
    }
    return cases;
}

// A JSON string field as UTF-16.
inline std::u16string Text(const nlohmann::json& object, const char* field) {
    return ToUtf16(object.at(field).get<std::string>());
}

inline std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Sets an environment variable for the lifetime of the object and restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A fresh temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quendavir-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // Restore write rights that a test took away, so everything can go.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A key store in a temporary XDG_DATA_HOME, so tests never touch the user's.
class TempKeyStore {
public:
    TempKeyStore() : env_("XDG_DATA_HOME", home_.path().string()) {}
    const std::filesystem::path& dataHome() const { return home_.path(); }
    std::filesystem::path container() const { return home_.path() / "quendavir" / "keys" / "Quendavir"; }

private:
    TempDir home_;
    ScopedEnv env_;
};

// Holds, in a temporary key store for the test's lifetime, the legacy
// session's context (for EncryptData and DecryptData) and a ProviderContext
// (for EncryptPieces and DecryptPieces).
class Connected {
public:
    Connected() {
        if (!ConnectCSP()) throw std::runtime_error("ConnectCSP failed in a temporary key store");
    }
    ~Connected() { DisconnectCSP(); }
    Connected(const Connected&) = delete;
    Connected& operator=(const Connected&) = delete;
    const ProviderContext& context() const noexcept { return context_; }

private:
    TempKeyStore store_;
    ProviderContext context_;
};

}  // namespace quendavir::testing
