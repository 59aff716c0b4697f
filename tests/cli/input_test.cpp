// SPDX-License-Identifier: GPL-3.0-or-later
// Reading standard input through a descriptor: the read error must reach the user.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <quendavir/crypt.h>

#include <istream>
#include <thread>

#include "descriptor_input.h"
#include "exit_status.h"
#include "input.h"

namespace quendavir::cli {
namespace {

TEST(DescriptorInput, ReadsEverythingAndReportsReadErrors) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const std::string text(100000, 'a');  // more than one buffer, in pieces
    std::string read;
    {
        DescriptorInputBuffer buffer(fds[0], {});
        std::istream in(&buffer);
        std::thread writer([&] {
            for (std::size_t i = 0; i < text.size(); i += 7000)
                ASSERT_GT(::write(fds[1], text.data() + i, std::min<std::size_t>(7000, text.size() - i)), 0);
            ::close(fds[1]);
        });
        read = ReadStream(in, "standard input");
        writer.join();
    }
    ::close(fds[0]);
    EXPECT_EQ(read, text);

    // A directory opens but cannot be read: EISDIR.
    const int directory = ::open("/", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    DescriptorInputBuffer buffer(directory, {});
    std::istream in(&buffer);
    try {
        ReadStream(in, "standard input");
        ADD_FAILURE() << "read error vanished";
    } catch (const Failure& e) {
        EXPECT_EQ(e.status(), ExitStatus::InputOutput);
        EXPECT_STREQ(e.what(), "cannot read standard input: Is a directory");
    }
    ::close(directory);
}

// A stop request that comes while nothing arrives (or just before the read
// started) ends the wait instead of leaving the tool hanging.
TEST(DescriptorInput, StopRequestEndsAWaitingRead) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::stop_source source;
    std::jthread stopper([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        source.request_stop();
    });
    DescriptorInputBuffer buffer(fds[0], source.get_token());
    std::istream in(&buffer);
    EXPECT_THROW(ReadStream(in, "standard input"), SearchCancelled);
    EXPECT_THROW(ReadFirstLine(fds[0], "the password", source.get_token()), SearchCancelled);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
}  // namespace quendavir::cli
