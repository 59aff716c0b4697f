// SPDX-License-Identifier: GPL-3.0-or-later
// No copy of the password outlives the conversion: while the result is being
// written, this process's own memory (heap and stacks, freed blocks included)
// is searched for the password as UTF-16 and for the key text (password and
// counter) as UTF-16 and as code-page bytes.
#include <fcntl.h>
#include <unistd.h>

#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include <fstream>
#include <sstream>

#include "cli_harness.h"

namespace quendavir::cli::testing {
namespace {

// 30 characters, found nowhere else in this program.
constexpr char kPassword[] = "Zq7#memory-probe-of-2026!xYwvu";
// A freed block starts with the allocator's own pointers (16 bytes), so only
// the part of a copy beyond its first characters is looked for.
constexpr std::size_t kSkippedCharacters = 12;
// Far beyond this process's heap and stacks; a sanitizer's reserved shadow
// memory is larger still.
constexpr std::uintptr_t kLargestRegion = std::uintptr_t{1} << 30;
// What is looked for is held masked, so that the test's own needles are
// never found: only the tool's copies can be.
constexpr char kMask = '\x5A';

// The masked bytes of an ASCII text as UTF-16 (little-endian) or as bytes.
std::vector<char> masked(std::string_view ascii, bool utf16) {
    std::vector<char> bytes;
    for (char c : ascii) {
        bytes.push_back(static_cast<char>(c ^ kMask));
        if (utf16) bytes.push_back(kMask);
    }
    return bytes;
}

// How often the unmasked needle occurs in the readable, writable, unnamed
// memory of this process (heap, thread stacks and arenas).
std::size_t occurrences(const std::vector<char>& needle) {
    std::ifstream maps("/proc/self/maps");
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    std::size_t found = 0;
    std::vector<char> region;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        fields >> range >> permissions >> offset >> device >> inode >> path;
        if (permissions.substr(0, 2) != "rw" || !(path.empty() || path == "[heap]" || path == "[stack]")) continue;
        const std::uintptr_t begin = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const std::uintptr_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        if (end - begin > kLargestRegion) continue;
        region.resize(end - begin);
        const ssize_t got = ::pread(memory, region.data(), region.size(), static_cast<off_t>(begin));
        if (got < static_cast<ssize_t>(needle.size())) continue;
        for (std::size_t i = 0; i + needle.size() <= static_cast<std::size_t>(got); ++i) {
            std::size_t k = 0;
            while (k < needle.size() && (region[i + k] ^ kMask) == needle[k]) ++k;
            if (k == needle.size()) ++found;
        }
    }
    ::close(memory);
    return found;
}

// Counts what is left, once, when the tool first writes its result.
class ScanOnFirstWrite : public std::stringbuf {
public:
    explicit ScanOnFirstWrite(std::function<void()> scan) : scan_(std::move(scan)) {}

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        if (scan_) std::exchange(scan_, nullptr)();
        return std::stringbuf::xsputn(bytes, count);
    }

private:
    std::function<void()> scan_;
};

TEST_F(CliTest, NoCopyOfThePasswordIsLeftWhileTheResultIsWritten) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps the heap in regions too large to read here";
#endif
    const std::string encoded = Convert("encode", kPassword, "a text to encode").out;
    ASSERT_GT(encoded.size(), 8u);
    const std::string counter = std::to_string(HeaderToCounter(ToUtf16(encoded.substr(0, 8))));
    const std::string tail = std::string(kPassword).substr(kSkippedCharacters);
    const std::vector<char> password16 = masked(tail, true);
    // Joined masked: a plain key text built here would be found.
    std::vector<char> keyText16 = masked(tail, true), keyTextBytes = masked(tail, false);
    for (const char digit : counter) {
        keyText16.push_back(static_cast<char>(digit ^ kMask));
        keyText16.push_back(kMask);
        keyTextBytes.push_back(static_cast<char>(digit ^ kMask));
    }

    for (const std::string command : {"encode", "decode"}) {
        SCOPED_TRACE(command);
        std::size_t left[3] = {99, 99, 99};
        ScanOnFirstWrite buffer([&] {
            left[0] = occurrences(password16);
            left[1] = occurrences(keyText16);
            left[2] = occurrences(keyTextBytes);
        });
        std::istringstream in(command == "encode" ? "a text to encode" : encoded);
        std::ostream out(&buffer);
        std::ostringstream err;
        Io io{.in = in, .out = out, .err = err};
        io.environment = [](const std::string&) { return std::optional<std::string>(kPassword); };
        io.threads = 2;
        ASSERT_EQ(run({command, "--password-env", "PW"}, io), 0) << err.str();
        EXPECT_EQ(left[0], 0u) << "the password as UTF-16";
        EXPECT_EQ(left[1], 0u) << "the key text as UTF-16";
        EXPECT_EQ(left[2], 0u) << "the key text as code-page bytes";
    }
}

}  // namespace
}  // namespace quendavir::cli::testing
