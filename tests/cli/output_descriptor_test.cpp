// SPDX-License-Identifier: GPL-3.0-or-later
// -o naming a descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N) writes
// through it and never replaces the file behind it; a terminal, however it
// is named, gets no control characters.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <quendavir/crypt.h>

#include "cli_harness.h"
#include "output_descriptor.h"

namespace quendavir::cli::testing {
namespace {

// Closes a descriptor the test opened.
struct OpenDescriptor {
    int fd;
    ~OpenDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

TEST(OutputDescriptor, NamesItRecognises) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"/dev/stdout", 1},           {"/dev/stderr", 2},           {"/dev/fd/0", 0},
        {"/dev/fd/17", 17},           {"/proc/self/fd/3", 3},       {"/dev/fd/", std::nullopt},
        {"/dev/fd/3x", std::nullopt}, {"/dev/fd/-1", std::nullopt}, {"/dev/fd/99999999999", std::nullopt},
        {"/dev/tty", std::nullopt},   {"out", std::nullopt},        {"/proc/1/fd/3", std::nullopt},
    };
    for (const auto& [path, descriptor] : cases) EXPECT_EQ(DescriptorNamedBy(path), descriptor) << path;
}

TEST_F(CliTest, DescriptorNamesWriteThroughTheOpenDescriptor) {
    const std::string encoded = Convert("encode", "pw", "the letter").out;
    ASSERT_FALSE(encoded.empty());
    for (const char* folder : {"/dev/fd/", "/proc/self/fd/"}) {
        SCOPED_TRACE(folder);
        // Opened to append, as `>> log` does: what the file held stays.
        WriteFile(Path("log"), "earlier lines\n");
        const OpenDescriptor appending{::open(Path("log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)};
        ASSERT_GE(appending.fd, 0);
        const Outcome outcome = Convert("decode", "pw", encoded, {"-o", folder + std::to_string(appending.fd)});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(ReadFile(Path("log")), "earlier lines\nthe letter\n");
        EXPECT_EQ(Listing(), std::vector<std::string>{"log"});

        // A pipe is written, not looked up as a path.
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const OpenDescriptor reading{ends[0]};
        OpenDescriptor writing{ends[1]};
        EXPECT_EQ(Convert("decode", "pw", encoded, {"-o", folder + std::to_string(writing.fd)}).status, 0);
        ::close(writing.fd);
        writing.fd = -1;
        char buffer[64] = {};
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(reading.fd, buffer, sizeof buffer))),
                  "the letter\n");
    }
    // Standard output's names are standard output.
    EXPECT_EQ(Convert("decode", "pw", encoded, {"-o", "/dev/stdout"}).out, "the letter\n");
    EXPECT_EQ(Convert("decode", "pw", encoded, {"-o", "/proc/self/fd/1"}).out, "the letter\n");

    // A descriptor that is not open, or open for reading only, is an error.
    const OpenDescriptor readOnly{::open(Path("log").c_str(), O_RDONLY | O_CLOEXEC)};
    for (const std::string& name : {std::string("/dev/fd/987"), "/dev/fd/" + std::to_string(readOnly.fd)}) {
        const Outcome outcome = Convert("decode", "pw", encoded, {"-o", name});
        EXPECT_EQ(outcome.status, 3) << name;
        EXPECT_NE(outcome.err.find("cannot write " + name + ": Bad file descriptor"), std::string::npos) << outcome.err;
    }
}

// A terminal named by its device or by a descriptor is guarded as standard
// output is: a text with control characters is not written to it.
TEST_F(CliTest, TerminalNamedByPathOrDescriptorGetsNoControlCharacters) {
    const OpenDescriptor master{::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)};
    ASSERT_GE(master.fd, 0);
    ASSERT_EQ(::grantpt(master.fd), 0);
    ASSERT_EQ(::unlockpt(master.fd), 0);
    const std::string device = ::ptsname(master.fd);
    const OpenDescriptor terminal{::open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)};
    ASSERT_GE(terminal.fd, 0);
    const std::string withControls = Convert("encode", "pw", "bell \a here").out;
    ASSERT_EQ(Convert("decode", "pw", withControls).out, "bell \a here\n");
    for (const std::string& name : {device, "/dev/fd/" + std::to_string(terminal.fd)}) {
        SCOPED_TRACE(name);
        const Outcome outcome = Convert("decode", "pw", withControls, {"-o", name});
        EXPECT_EQ(outcome.status, 1);  // most likely a wrong password: the decoding failed
        EXPECT_NE(outcome.err.find("not shown on the terminal"), std::string::npos) << outcome.err;
    }
    // A plain text goes to the terminal.
    const std::string plain = Convert("encode", "pw", "plain").out;
    EXPECT_EQ(Convert("decode", "pw", plain, {"-o", device, "--exact"}).status, 0);
    char buffer[16] = {};
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(master.fd, buffer, sizeof buffer))), "plain");
}

}  // namespace
}  // namespace quendavir::cli::testing
