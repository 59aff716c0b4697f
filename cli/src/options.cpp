/*
 * Turns the argument list into Options in one pass: ArgumentReader hands out arguments in order,
 * an option that takes a value gets it inline or from the next argument, and anything else becomes
 * an operand. Afterwards help or version ends parsing; otherwise the first operand picks encode or
 * decode, a second names the input, and rules spanning several options are checked. Every error
 * throws Failure with ExitStatus::Usage.
 */
#include "options.h"

#include <quendavir/crypt.h>

#include <algorithm>
#include <charconv>

#include "exit_status.h"

namespace quendavir::cli {
namespace {

[[noreturn]] void usageError(const std::string& message) {
    throw Failure(ExitStatus::Usage, message);
}

// Accepts only a string from_chars reads whole: "12" gives 12, while "", "12x", "+3", " 3" or a
// number past int's range are refused.
int parseInteger(const std::string& option, const std::string& value) {
    int number = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    if (value.empty() || error != std::errc() || stop != end)
        usageError(option + " needs a whole number, not '" + value + "'");
    return number;
}

int parseCodePage(const std::string& value) {
    const std::optional<int> number = CodePage::parseNumber(value);
    if (!number)
        usageError("code page '" + value + "' is not supported; use one of " + CodePage::supportedText());
    return *number;
}

class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}
    bool done() const { return next_ >= args_.size(); }
    const std::string& take() { return args_[next_++]; }
    // The value of an option given as "--name VALUE" or "--name=VALUE".
    std::string value(const std::string& option, const std::optional<std::string>& inlineValue) {
        // An inline value wins, even an empty one from "--output="; otherwise the next argument is
        // taken whatever it looks like, so "-o --crlf" makes the output "--crlf".
        if (inlineValue) return *inlineValue;
        if (done()) usageError(option + " needs a value");
        return take();
    }

private:
    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
};

}  // namespace

Options ParseArguments(const std::vector<std::string>& args) {
    Options options;
    std::optional<Command> command;
    std::vector<std::string> operands;
    bool passwordGiven = false;
    // Only one password source is allowed; a second of any kind, even the same option twice, is
    // refused.
    auto setPassword = [&](const std::string& option, PasswordSource source) {
        if (passwordGiven) usageError(option + ": give only one password source");
        passwordGiven = true;
        options.password = std::move(source);
    };

    ArgumentReader reader(args);
    bool optionsEnded = false;
    while (!reader.done()) {
        const std::string& arg = reader.take();
        // After "--", a lone "-" (standard input), a one-character argument or one not starting
        // with '-' is an operand.
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // Only long options split, at the first '=': "--output=a=b" gives "a=b". Of short options
        // only -o takes glued text, so "-ofile" gives "file" and "-o=x" gives "=x"; "-hV" is an
        // unknown option.
        if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        } else if (arg.starts_with("-o") && arg.size() > 2) {
            name = "-o";
            inlineValue = arg.substr(2);
        }
        const bool takesValue = name == "-o" || name == "--output" || name == "--password-file" ||
                                name == "--password-env" || name == "--password-fd" || name == "--codepage";
        // A flag given a value, such as "--crlf=yes", is refused before dispatch.
        if (inlineValue && !takesValue) usageError(name + " takes no value");

        if (name == "-h" || name == "--help") {
            options.help = true;
        } else if (name == "-V" || name == "--version") {
            options.version = true;
        } else if (name == "--crlf") {
            options.crlf = true;
        } else if (name == "-o" || name == "--output") {
            if (options.output) usageError("give -o only once");
            options.output = reader.value(name, inlineValue);
            if (options.output->empty()) usageError(name + " needs a file name");
        } else if (name == "--codepage") {
            // Repeating --codepage is not refused; each occurrence overwrites the one before.
            options.codePage = parseCodePage(reader.value(name, inlineValue));
        } else if (name == "--password-file") {
            setPassword(name, PasswordFromFile{reader.value(name, inlineValue)});
        } else if (name == "--password-env") {
            setPassword(name, PasswordFromEnvironment{reader.value(name, inlineValue)});
        } else if (name == "--password-fd") {
            const int fd = parseInteger(name, reader.value(name, inlineValue));
            if (fd < 0) usageError("--password-fd needs a file descriptor number of 0 or more");
            setPassword(name, PasswordFromDescriptor{fd});
        } else {
            usageError("unknown option '" + arg + "'");
        }
    }
    // Help and version skip the command checks, so "--help" works with no operands or a wrong one.
    if (options.help || options.version) return options;

    if (operands.empty()) usageError("say what to do: encode or decode");
    if (operands[0] == "encode")
        command = Command::Encode;
    else if (operands[0] == "decode")
        command = Command::Decode;
    else
        usageError("unknown command '" + operands[0] + "'; use encode or decode");
    options.command = *command;
    if (operands.size() > 2) usageError("give at most one input FILE");
    // An input of "-" leaves input unset, meaning standard input, the same as giving no FILE.
    if (operands.size() == 2 && operands[1] != "-") options.input = operands[1];

    if (options.crlf && options.command == Command::Decode)
        usageError("--crlf applies to encode only: decode writes the text exactly as it was encoded");
    // Without a FILE the text also comes from standard input, so both it and the password would be
    // read from descriptor 0.
    if (const auto* fd = std::get_if<PasswordFromDescriptor>(&options.password); fd && fd->fd == 0 && !options.input)
        usageError("--password-fd 0 reads standard input, so give the text as a FILE");
    return options;
}

}  // namespace quendavir::cli
