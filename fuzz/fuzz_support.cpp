// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_support.h"

#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quendavir::fuzz {

namespace {

// The mkdtemp path lives at namespace scope so that the atexit handler can still find it when it
// runs.
std::string temporaryHome;

extern "C" void removeTemporaryHome() {
    // The error_code overload is used so that a failed removal at exit is ignored instead of
    // throwing.
    std::error_code ignored;
    std::filesystem::remove_all(temporaryHome, ignored);
}

}  // namespace

void ConnectInTemporaryKeyStore() {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's own writable buffer.
    temporaryHome = (std::filesystem::temp_directory_path() / "quendavir-fuzz-XXXXXX").string();
    if (!::mkdtemp(temporaryHome.data())) Fail("mkdtemp failed");
    // Gone when the run ends normally; a crash leaves it for a look.
    std::atexit(removeTemporaryHome);
    ::setenv("XDG_DATA_HOME", temporaryHome.c_str(), 1);
    Check(ConnectCSP(), "ConnectCSP failed in a temporary key store");
}

const ProviderContext& Context() {
    static const ProviderContext context;
    return context;
}

void Fail(std::string_view what) {
    // %.*s prints exactly the view's bytes, because a string_view need not end with NUL.
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

std::u16string Input::restAsUtf16() {
    const std::string_view raw = rest();
    // Two bytes make each unit, low byte first, and an odd last byte is dropped: bytes 41 00 7A
    // give the single unit 0x0041.
    std::u16string text(raw.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                        static_cast<unsigned char>(raw[2 * i + 1]) << 8);
    return text;
}

}  // namespace quendavir::fuzz
