// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the tool's run entry in-process with scripted streams, environment
// and terminal, in a temporary key store and locale "C".
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "command/run.h"
#include "command/run_io.h"
#include "test_support.h"

namespace quendavir::cli::testing {

// A text whose counter search is not refused (one encoded text holds 1,440
// characters with chance 1.3 %, above the 1 % at which encode refuses) but
// almost surely runs through every counter, some 20 seconds: its search runs
// until it is stopped.
inline const std::string kLongSearch(1440, 'x');

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    Outcome Run(const std::vector<std::string>& args, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out, err;
        Io io{.in = in, .out = standardOutput ? *standardOutput : out, .err = err};
        io.outIsTerminal = outIsTerminal;
        io.errIsTerminal = errIsTerminal;
        if (errColumns != 0) io.errColumns = [this] { return errColumns; };
        io.environment = [this](const std::string& name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        if (hasTerminal)
            io.askPassword = [this](const std::string& prompt) {
                prompts.push_back(prompt);
                if (typed.empty()) throw std::runtime_error("asked more often than the test typed");
                std::string answer = typed.front();
                typed.pop_front();
                return answer;
            };
        io.stop = stop;
        io.threads = 2;
        const int status = run(args, io);
        return {status, out.str(), err.str()};
    }

    // Encodes or decodes with the password in an environment variable.
    Outcome Convert(const std::string& command, const std::string& password, const std::string& input,
                    std::vector<std::string> extra = {}) {
        environment["QUENDAVIR_TEST_PW"] = password;
        std::vector<std::string> args{command, "--password-env", "QUENDAVIR_TEST_PW"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args, input);
    }

    std::filesystem::path Path(const std::string& name) const { return dir.path() / name; }

    static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // File names in the test's folder, to see that nothing was left behind.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    quendavir::testing::TempKeyStore store;
    quendavir::testing::ScopedEnv locale{"LC_ALL", "C"};
    quendavir::testing::TempDir dir;
    std::map<std::string, std::string> environment;
    bool hasTerminal = true;
    std::deque<std::string> typed;
    std::vector<std::string> prompts;
    bool outIsTerminal = false;
    bool errIsTerminal = false;
    std::size_t errColumns = 0;  // the width of that terminal; 0: not told (80 assumed)
    std::stop_token stop;
    std::ostream* standardOutput = nullptr;  // in place of the captured one; Outcome::out is then empty
};

}  // namespace quendavir::cli::testing
