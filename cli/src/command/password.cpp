// SPDX-License-Identifier: GPL-3.0-or-later
#include "command/password.h"

#include <unistd.h>

#include <quendavir/crypt.h>
#include <quendavir/front/translate.h>

#include <cerrno>
#include <cstring>

#include "command/exit_status.h"
#include "io/read_input.h"
#include "io/readable_descriptor.h"
#include "terminal/terminal_prompt.h"

namespace quendavir::cli {
namespace {

// The refusal of an empty password, which names where it came from.
struct EmptyPasswordMessage {
    std::string operator()(const PasswordFromTerminal&) const {
        return front::Tr(
            "the password typed on the terminal is empty, and anyone could decode a text encoded under it; give a "
            "password, or --allow-empty-password to encode under an empty one");
    }
    std::string operator()(const PasswordFromFile& file) const {
        return front::Fill(front::Tr("the password from the password file %1 is empty, and anyone could decode a "
                                     "text encoded under it; give a password, or --allow-empty-password to encode "
                                     "under an empty one"),
                           {file.path});
    }
    std::string operator()(const PasswordFromEnvironment& variable) const {
        return front::Fill(front::Tr("the password from the variable %1 is empty, and anyone could decode a text "
                                     "encoded under it; give a password, or --allow-empty-password to encode under "
                                     "an empty one"),
                           {variable.name});
    }
    std::string operator()(const PasswordFromDescriptor& descriptor) const {
        return front::Fill(front::Tr("the password from file descriptor %1 is empty, and anyone could decode a text "
                                     "encoded under it; give a password, or --allow-empty-password to encode under "
                                     "an empty one"),
                           {std::to_string(descriptor.fd)});
    }
};

// A text encoded under an empty password is open to anyone: only an explicit
// option lets it through. Decoding needs it for texts made that way.
void refuseEmptyUnlessAllowed(const std::string& password, const Options& options) {
    if (!password.empty() || options.command != Command::Encode || options.allowEmptyPassword) return;
    throw Failure(ExitStatus::CannotConvert, std::visit(EmptyPasswordMessage{}, options.password));
}

std::string askOnTerminal(const Options& options, const Io& io) {
    if (!io.askPassword)
        throw Failure(ExitStatus::InputOutput,
                      front::Tr("no terminal to ask the password on; use --password-file, --password-env or "
                                "--password-fd"));
    std::string password = io.askPassword(front::Tr("Password: "));
    refuseEmptyUnlessAllowed(password, options);  // before the user types it again
    if (options.command == Command::Encode) {
        std::string repeated = io.askPassword(front::Tr("Repeat the password: "));
        const bool same = repeated == password;
        WipeSecret(repeated);
        if (!same) {
            WipeSecret(password);
            throw Failure(ExitStatus::CannotConvert, front::Tr("the two passwords differ; nothing was encoded"));
        }
    }
    return password;
}

struct ReadSource {
    const Options& options;
    const Io& io;

    std::string operator()(const PasswordFromTerminal&) const { return askOnTerminal(options, io); }
    std::string operator()(const PasswordFromFile& file) const {
        std::string line = ReadFirstLineOfFile(file.path, io.stop);
        // Notepad starts a UTF-8 file with a byte order mark; like the text's,
        // it is no part of the password (and no code page could write it).
        if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        return line;
    }
    std::string operator()(const PasswordFromEnvironment& variable) const {
        auto value = io.environment ? io.environment(variable.name) : std::nullopt;
        if (!value)
            throw Failure(ExitStatus::Usage,
                          front::Fill(front::Tr("--password-env: the variable %1 is not set"), {variable.name}));
        return std::move(*value);  // moved, so that no copy is left unwiped
    }
    std::string operator()(const PasswordFromDescriptor& descriptor) const {
        // TRANSLATORS: %1 is a number; the phrase goes into "cannot read %1: %2".
        const std::string what =
            front::Fill(front::Tr("the password from file descriptor %1"), {std::to_string(descriptor.fd)});
        // The tool's own descriptors (its signal pipe, a standard stream it
        // holds open with /dev/null) are not the caller's to name.
        if (io.callerDescriptor && !io.callerDescriptor(descriptor.fd))
            throw Failure(ExitStatus::InputOutput,
                          front::Fill(front::Tr("cannot read %1: %2"), {what, std::strerror(EBADF)}));
        // Refused at once rather than waited on for ever.
        if (const std::string why = WhyUnreadable(descriptor.fd); !why.empty())
            throw Failure(ExitStatus::InputOutput, front::Fill(front::Tr("cannot read %1: %2"), {what, why}));
        if (::isatty(descriptor.fd) == 1) return ReadFirstLineWithoutEcho(descriptor.fd, what, io.stop);
        return ReadFirstLine(descriptor.fd, what, io.stop);
    }
};

}  // namespace

std::size_t CountCharacters(std::u16string_view text) noexcept {
    std::size_t count = 0;
    for (char16_t unit : text) {
        if (unit < 0xDC00 || unit > 0xDFFF) ++count;  // a low surrogate ends a character already counted
    }
    return count;
}

std::u16string ObtainPassword(const Options& options, const Io& io) {
    std::string utf8 = std::visit(ReadSource{options, io}, options.password);
    const WipeOnExit wipeUtf8(utf8);
    refuseEmptyUnlessAllowed(utf8, options);
    std::u16string password;
    try {
        password = ToUtf16(utf8);
    } catch (const InvalidUtf8Error& e) {
        throw Failure(ExitStatus::CannotConvert, front::Fill(front::Tr("the password is not valid UTF-8 (at byte %1)"),
                                                             {std::to_string(e.offset() + 1)}));
    }
    if (const std::size_t length = CountCharacters(password); length > kMaxPasswordCharacters) {
        WipeSecret(password);
        throw Failure(ExitStatus::CannotConvert,
                      front::Fill(front::Tr("the password has %1 characters, but at most %2 are allowed: the "
                                            "window program takes no more, so it could not decode the text"),
                                  {std::to_string(length), std::to_string(kMaxPasswordCharacters)}));
    }
    return password;
}

}  // namespace quendavir::cli
