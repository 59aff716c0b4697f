// SPDX-License-Identifier: GPL-3.0-or-later
// Where the tool takes a password from, in-process: a password file, an
// environment variable, a descriptor (a pipe the caller handed over, or one
// it did not), or the terminal, with fuzzed contents. What must hold: a
// password is the source's first line (its CR LF or LF dropped; for a file,
// a leading UTF-8 byte order mark too) exactly, or
// the run is refused with a documented status; an empty one encodes only
// when allowed; a descriptor the caller did not open is never read; nothing
// past the first line of a pipe is consumed.
#include <fcntl.h>
#include <unistd.h>

#include <quendavir/crypt.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "command/exit_status.h"
#include "command/options.h"
#include "command/password.h"
#include "command/run_io.h"
#include "fuzz_support.h"
#include "io/read_input.h"

using namespace quendavir;
using namespace quendavir::cli;

namespace {

std::filesystem::path workFolder;

enum class Source { File, Environment, Descriptor, Terminal };

// The line a source gives: up to the first LF, without it and one CR before it.
std::string firstLine(std::string_view bytes) {
    std::string line(bytes.substr(0, bytes.find('\n')));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool isValidUtf8(const std::string& bytes) {
    try {
        ToUtf16(bytes);
        return true;
    } catch (const InvalidUtf8Error&) {
        return false;
    }
}

// Both ends of a pipe holding `bytes`; the write end is closed, so a read sees its end.
struct FilledPipe {
    int readEnd = -1;
    explicit FilledPipe(std::string_view bytes) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) fuzz::Fail("pipe2 failed");
        // A pipe holds 64 KiB; the fuzzer's inputs are far smaller.
        if (::write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            fuzz::Fail("the pipe took less than was written");
        ::close(fds[1]);
        readEnd = fds[0];
    }
    ~FilledPipe() { ::close(readEnd); }
    std::string rest() const {
        std::string left;
        char buffer[4096];
        for (ssize_t got; (got = ::read(readEnd, buffer, sizeof buffer)) > 0;)
            left.append(buffer, static_cast<std::size_t>(got));
        return left;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ConnectInTemporaryKeyStore();
    workFolder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "work";
    std::filesystem::create_directories(workFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz::Input input(bytes, size);
    // Layout: the source, flags (decode, --allow-empty-password, a descriptor
    // the caller did not open), then what the source holds; for the terminal,
    // the first line is typed first and the second line typed again.
    const auto source = static_cast<Source>(input.byte() % 4);
    const std::uint8_t flags = input.byte();
    const std::string content(input.rest());

    Options options;
    options.command = flags & 1 ? Command::Decode : Command::Encode;
    options.allowEmptyPassword = (flags & 2) != 0;
    const bool foreignDescriptor = (flags & 4) != 0;

    std::istringstream in;
    std::ostringstream out, err;
    Io io{.in = in, .out = out, .err = err};
    io.environment = [&content](const std::string& name) -> std::optional<std::string> {
        if (name == "PW") return content;
        return std::nullopt;
    };
    std::string typed[2] = {firstLine(content),
                            firstLine(content.substr(std::min(content.size(), content.find('\n') + 1)))};
    int asked = 0;
    io.askPassword = [&](const std::string&) { return asked < 2 ? typed[asked++] : std::string(); };

    std::optional<FilledPipe> pipe;
    std::string expected = firstLine(content);
    switch (source) {
        case Source::File: {
            const auto path = workFolder / "password";
            std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
            options.password = PasswordFromFile{path.string()};
            // Editors start a UTF-8 file with a byte order mark, which the
            // tool drops from a password file's first line (and only there).
            if (expected.starts_with("\xEF\xBB\xBF")) expected.erase(0, 3);
            break;
        }
        case Source::Environment:
            options.password = PasswordFromEnvironment{"PW"};
            expected = content;
            break;
        case Source::Descriptor:
            pipe.emplace(content);
            options.password = PasswordFromDescriptor{pipe->readEnd};
            // The tool's own descriptors are not the caller's: here, the pipe.
            io.callerDescriptor = [&](int fd) { return !(foreignDescriptor && fd == pipe->readEnd); };
            break;
        case Source::Terminal: options.password = PasswordFromTerminal{}; break;
    }
    const bool typedTwiceDiffers =
        source == Source::Terminal && options.command == Command::Encode && typed[0] != typed[1];

    try {
        const std::u16string password = ObtainPassword(options, io);
        fuzz::Check(!(source == Source::Descriptor && foreignDescriptor), "read a descriptor the caller did not open");
        fuzz::Check(!typedTwiceDiffers, "two different typed passwords were taken");
        fuzz::Check(password == ToUtf16(expected), "the password is not the source's first line");
        fuzz::Check(CountCharacters(password) <= kMaxPasswordCharacters, "a password over 30 characters was taken");
        fuzz::Check(!password.empty() || options.command == Command::Decode || options.allowEmptyPassword,
                    "an empty password was taken for encoding");
        if (pipe) {
            const std::size_t lineEnd = content.find('\n');
            fuzz::Check(pipe->rest() == (lineEnd == std::string::npos ? std::string() : content.substr(lineEnd + 1)),
                        "more or less than the first line was read from the pipe");
        }
    } catch (const Failure& failure) {
        const auto status = failure.status();
        fuzz::Check(
            status == ExitStatus::CannotConvert || status == ExitStatus::InputOutput || status == ExitStatus::Usage,
            "a refusal with an undocumented status");
        fuzz::Check(std::string_view(failure.what()).size() > 0, "a refusal without a message");
        const bool acceptable = isValidUtf8(expected) && CountCharacters(ToUtf16(expected)) <= kMaxPasswordCharacters &&
                                expected.size() <= kMaxLineBytes &&
                                (!expected.empty() || options.command == Command::Decode || options.allowEmptyPassword);
        const bool mayRefuse = !acceptable || typedTwiceDiffers || (source == Source::Descriptor && foreignDescriptor);
        fuzz::Check(mayRefuse, "a usable password was refused");
        if (source == Source::Descriptor && foreignDescriptor) {
            fuzz::Check(status == ExitStatus::InputOutput, "a foreign descriptor is not an input error");
            fuzz::Check(std::string_view(failure.what()).ends_with("Bad file descriptor"),
                        "a foreign descriptor is not called a bad descriptor");
            fuzz::Check(pipe->rest() == content, "a foreign descriptor was read");
        }
    }
    return 0;
}
