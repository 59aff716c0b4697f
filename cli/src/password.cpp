/*
 * Gets the password bytes from whichever source the options chose by visiting PasswordSource with
 * ReadSource, then converts them to UTF-16 and enforces the character limit. The terminal is asked
 * through io.askPassword, twice when encoding; a file or descriptor gives its first line; a
 * variable comes through io.environment. Bad UTF-8 or too many characters end in Failure with
 * ExitStatus::CannotConvert.
 */
#include "password.h"

#include <quendavir/crypt.h>

#include "exit_status.h"
#include "input.h"

namespace quendavir::cli {
namespace {

std::string askOnTerminal(Command command, const Io& io) {
    // An Io without askPassword cannot ask at all, so the run ends with a hint at the other
    // sources.
    if (!io.askPassword)
        throw Failure(ExitStatus::InputOutput,
                      "no terminal to ask the password on; use --password-file, --password-env or --password-fd");
    std::string password = io.askPassword("Password: ");
    if (command == Command::Encode) {
        std::string repeated = io.askPassword("Repeat the password: ");
        const bool same = repeated == password;
        // The repeat goes to WipeSecret before the comparison is acted on, and the first password
        // too on a mismatch, before the throw.
        WipeSecret(repeated);
        if (!same) {
            WipeSecret(password);
            throw Failure(ExitStatus::CannotConvert, "the two passwords differ; nothing was encoded");
        }
    }
    return password;
}

struct ReadSource {
    Command command;
    const Io& io;

    std::string operator()(const PasswordFromTerminal&) const { return askOnTerminal(command, io); }
    std::string operator()(const PasswordFromFile& file) const { return ReadFirstLineOfFile(file.path, io.stop); }
    std::string operator()(const PasswordFromEnvironment& variable) const {
        // A missing environment callback is treated the same as an unset variable.
        auto value = io.environment ? io.environment(variable.name) : std::nullopt;
        if (!value) throw Failure(ExitStatus::Usage, "--password-env: the variable " + variable.name + " is not set");
        return *value;
    }
    std::string operator()(const PasswordFromDescriptor& descriptor) const {
        return ReadFirstLine(descriptor.fd, "the password from file descriptor " + std::to_string(descriptor.fd),
                            io.stop);
    }
};

}  // namespace

std::size_t CountCharacters(std::u16string_view text) noexcept {
    std::size_t count = 0;
    for (char16_t unit : text) {
        // Example: "a😀" is 'a', 0xD83D, 0xDE00; the low surrogate is skipped, so 3 units count as
        // 2 characters.
        if (unit < 0xDC00 || unit > 0xDFFF) ++count;  // a low surrogate ends a character already counted
    }
    return count;
}

std::u16string ObtainPassword(const PasswordSource& source, Command command, const Io& io) {
    std::string utf8 = std::visit(ReadSource{command, io}, source);
    // Lives until the function leaves, so it spans both throws below as well as the return.
    const WipeOnExit wipeUtf8(utf8);
    std::u16string password;
    try {
        password = ToUtf16(utf8);
    } catch (const InvalidUtf8Error& e) {
        throw Failure(ExitStatus::CannotConvert,
                      "the password is not valid UTF-8 (at byte " + std::to_string(e.offset()) + ")");
    }
    if (const std::size_t length = CountCharacters(password); length > kMaxPasswordCharacters)
        throw Failure(ExitStatus::CannotConvert,
                      "the password has " + std::to_string(length) + " characters, but at most " +
                          std::to_string(kMaxPasswordCharacters) +
                          " are allowed: the window program takes no more, so it could not decode the text");
    return password;
}

}  // namespace quendavir::cli
