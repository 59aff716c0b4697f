// SPDX-License-Identifier: GPL-3.0-or-later
// Reading standard input through a descriptor: the read error must reach the user.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <quendavir/crypt.h>

#include <istream>
#include <sstream>
#include <thread>

#include "command/exit_status.h"
#include "io/descriptor_streambuf_in.h"
#include "io/read_input.h"

namespace quendavir::cli {
namespace {

TEST(DescriptorInput, ReadsEverythingAndReportsReadErrors) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const std::string text(100000, 'a');  // more than one buffer, in pieces
    std::u16string read;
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
    EXPECT_EQ(read, std::u16string(text.begin(), text.end()));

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

// The input is turned into UTF-16 as it is read, 64 KiB at a time: a
// character cut by the end of a read comes out whole, and a fault is named by
// its offset in the whole input.
TEST(TextInput, DecodesUtf8AcrossReadsAndNamesFaultsByTheirOffset) {
    constexpr std::size_t kRead = 64 * 1024;
    const std::string euro = "\xE2\x82\xAC", face = "\xF0\x9F\x98\x80", e = "\xC3\xA9";
    for (const std::string& character : {e, euro, face}) {
        for (std::size_t before = 1; before <= character.size(); ++before) {
            SCOPED_TRACE(testing::Message() << character.size() << "-byte character, " << before << " before the cut");
            std::istringstream in(std::string(kRead - before, 'a') + character + "b");
            const std::u16string text = ReadStream(in, "standard input");
            EXPECT_EQ(text, std::u16string(kRead - before, u'a') + ToUtf16(character) + u"b");
        }
    }

    const struct {
        std::string bytes;
        std::size_t offset;
    } faults[] = {
        {std::string(kRead + 100, 'a') + "\xFF", kRead + 100},              // a byte that never starts one
        {std::string(kRead - 1, 'a') + "\xE2\x82" + "a", kRead - 1},        // cut short across the reads
        {std::string(2 * kRead - 2, 'a') + "\xF0\x9F\x98", 2 * kRead - 2},  // cut short by the end
    };
    for (const auto& fault : faults) {
        std::istringstream in(fault.bytes);
        try {
            ReadStream(in, "standard input");
            ADD_FAILURE() << "no fault found at " << fault.offset;
        } catch (const InvalidUtf8Error& error) {
            EXPECT_EQ(error.offset(), fault.offset);
        }
    }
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
