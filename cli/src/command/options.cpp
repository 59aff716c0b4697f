// SPDX-License-Identifier: GPL-3.0-or-later
#include "command/options.h"

#include <quendavir/crypt.h>
#include <quendavir/front/translate.h>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "command/exit_status.h"

namespace quendavir::cli {
namespace {

// Every parse error leaves through here as a Failure with the Usage status. run() turns that
// status into the message followed by the help hint.
[[noreturn]] void usageError(const std::string& message) {
    throw Failure(ExitStatus::Usage, message);
}

int parseInteger(const std::string& option, const std::string& value) {
    int number = 0;
    const char* end = value.data() + value.size();
    // from_chars takes a leading '-' but no '+' or blanks, and must consume the whole value. "3x"
    // stops at 'x' and is refused. A number beyond int gives result_out_of_range and is refused
    // too. "-1" parses, and a caller such as --password-fd then refuses it.
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    if (value.empty() || error != std::errc() || stop != end)
        usageError(front::Fill(front::Tr("%1 needs a whole number, not '%2'"), {option, value}));
    return number;
}

int parseCodePage(const std::string& value) {
    // CodePage::parseNumber decides which numbers are accepted. When it gives nothing, the message
    // lists what CodePage::supportedText() reports.
    const std::optional<int> number = CodePage::parseNumber(value);
    if (!number)
        usageError(front::Fill(front::Tr("code page '%1' is not supported; use one of %2"),
                               {value, CodePage::supportedText()}));
    return *number;
}

void setPassword(Options& options, const std::string& name, PasswordSource source) {
    // PasswordFromTerminal is the default and stands for "no source given yet". Any second source
    // is refused here, e.g. --password-file a --password-env B. A repeated --password-env B is
    // refused the same way, since these options leave `repeated` empty.
    if (!std::holds_alternative<PasswordFromTerminal>(options.password))
        usageError(front::Fill(front::Tr("%1: give only one password source"), {name}));
    options.password = std::move(source);
}

template <typename Source>
void setPasswordFrom(Options& options, const std::string& name, const std::string& value) {
    // Builds the source type from its single member, e.g. PasswordFromFile{path}.
    setPassword(options, name, Source{value});
}

// One option of the command line, and what it sets.
struct Option {
    std::string_view shortName{};  // "-o"; empty when the option has none
    std::string_view longName;
    bool takesValue = false;
    // The usage error for a second use, told before its value is read; empty
    // when a second use is no error of its own (the setter may still refuse it).
    std::string_view repeated{};
    // `name` is the name as given, for the messages; `value` is empty for an
    // option that takes none.
    void (*set)(Options& options, const std::string& name, const std::string& value);
};

// A value comes as "--name VALUE" or "--name=VALUE", and after a short name
// also as "-nVALUE".
constexpr Option kOptions[] = {
    {.shortName = "-h",
     .longName = "--help",
     .set = [](Options& o, const std::string&, const std::string&) { o.help = true; }},
    {.shortName = "-V",
     .longName = "--version",
     .set = [](Options& o, const std::string&, const std::string&) { o.version = true; }},
    {.longName = "--crlf", .set = [](Options& o, const std::string&, const std::string&) { o.crlf = true; }},
    {.longName = "--exact", .set = [](Options& o, const std::string&, const std::string&) { o.exact = true; }},
    {.longName = "--pieces", .set = [](Options& o, const std::string&, const std::string&) { o.pieces = true; }},
    {.shortName = "-o",
     .longName = "--output",
     .takesValue = true,
     .repeated = N_("give -o only once"),
     .set =
         [](Options& o, const std::string& name, const std::string& value) {
             // "--output=" and "-o ''" both arrive here with an empty value.
             if (value.empty()) usageError(front::Fill(front::Tr("%1 needs a file name"), {name}));
             // With "-", `output` stays absent, and the flag alone sends the result to standard
             // output.
             if (value == "-")
                 o.forceStandardOutput = true;
             else
                 o.output = value;
         }},
    {.longName = "--codepage",
     .takesValue = true,
     .set = [](Options& o, const std::string&, const std::string& value) { o.codePage = parseCodePage(value); }},
    {.longName = "--password-file", .takesValue = true, .set = setPasswordFrom<PasswordFromFile>},
    {.longName = "--password-env", .takesValue = true, .set = setPasswordFrom<PasswordFromEnvironment>},
    {.longName = "--allow-empty-password",
     .set = [](Options& o, const std::string&, const std::string&) { o.allowEmptyPassword = true; }},
    {.longName = "--password-fd",
     .takesValue = true,
     .set =
         [](Options& o, const std::string& name, const std::string& value) {
             // The number is checked before the source is set, so "--password-fd -2" fails on its
             // sign rather than as a second source.
             const int fd = parseInteger(name, value);
             if (fd < 0) usageError(front::Tr("--password-fd needs a file descriptor number of 0 or more"));
             setPassword(o, name, PasswordFromDescriptor{fd});
         }},
};

const Option* findOption(std::string_view name) {
    for (const Option& option : kOptions)
        if (name == option.longName || (!option.shortName.empty() && name == option.shortName)) return &option;
    return nullptr;
}

// Splits "--name=VALUE", and "-nVALUE" of a short option that takes a value,
// into the name and the value.
std::pair<std::string, std::optional<std::string>> splitInlineValue(const std::string& arg) {
    // The split is at the first '=': "--output=a=b" gives the name "--output" and the value "a=b".
    // A single dash never takes this branch.
    if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos)
        return {arg.substr(0, equals), arg.substr(equals + 1)};
    // "-ofile" gives "-o" and "file", and "-o=x" names the file "=x". For "-hV", -h takes no
    // value, so the whole "-hV" is returned and later reported as an unknown option: short flags
    // do not combine.
    if (arg.size() > 2 && arg[1] != '-')
        if (const Option* option = findOption(arg.substr(0, 2)); option && option->takesValue)
            return {arg.substr(0, 2), arg.substr(2)};
    return {arg, std::nullopt};
}

}  // namespace

Options ParseArguments(const std::vector<std::string>& args) {
    Options options;
    std::vector<std::string> operands;
    std::vector<const Option*> used;  // for Option::repeated
    bool optionsEnded = false;
    for (std::size_t next = 0; next < args.size();) {
        const std::string& arg = args[next++];
        // Operands and options may interleave ("encode file -o out"). A lone "-", a one-character
        // word and anything after "--" are operands.
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const auto [name, inlineValue] = splitInlineValue(arg);
        const Option* option = findOption(name);
        // A value given inline to an option that takes none is refused, e.g. "--help=x" gives
        // "--help takes no value".
        if (inlineValue && !(option && option->takesValue))
            usageError(front::Fill(front::Tr("%1 takes no value"), {name}));
        if (!option) usageError(front::Fill(front::Tr("unknown option '%1'"), {arg}));
        // `used` holds pointers into kOptions, so "-o a --output b" counts as a repeat of the same
        // entry. The check comes before the value is read, so a second -o fails even without its
        // value.
        if (!option->repeated.empty() && std::find(used.begin(), used.end(), option) != used.end())
            usageError(front::Tr(option->repeated.data()));  // a literal: ends in NUL
        used.push_back(option);
        std::string value;
        if (option->takesValue) {
            if (inlineValue)
                value = *inlineValue;
            else if (next < args.size())
                value = args[next++];
            else
                usageError(front::Fill(front::Tr("%1 needs a value"), {name}));
        }
        // For an option without a value, `value` stays empty.
        option->set(options, name, value);
    }
    // Help and version skip the checks below, so "--help" needs no command and wins over a bad or
    // missing one. Errors met in the loop above still stop the run.
    if (options.help || options.version) return options;

    if (operands.empty()) usageError(front::Tr("say what to do: encode or decode"));
    if (operands[0] == "encode")
        options.command = Command::Encode;
    else if (operands[0] == "decode")
        options.command = Command::Decode;
    else
        usageError(front::Fill(front::Tr("unknown command '%1'; use encode or decode"), {operands[0]}));
    // The operands are the command and at most one FILE.
    if (operands.size() > 2) usageError(front::Tr("give at most one input FILE"));
    // A FILE of "-" leaves `input` absent, which means standard input.
    if (operands.size() == 2 && operands[1] != "-") options.input = operands[1];

    if (options.crlf && options.exact)
        usageError(front::Tr("give --crlf or --exact, not both: --exact keeps every byte as given"));
    if (options.crlf && options.command == Command::Decode)
        usageError(front::Tr(
            "--crlf applies to encode only: decode writes each CR LF as LF, or the text exactly with --exact"));
    if (options.pieces && options.command == Command::Decode)
        usageError(front::Tr("--pieces applies to encode only: decode takes pieces as they come"));
    // Descriptor 0 is standard input, which also carries the text when no FILE is given.
    // "--password-fd 0 file.txt" passes.
    if (const auto* fd = std::get_if<PasswordFromDescriptor>(&options.password); fd && fd->fd == 0 && !options.input)
        usageError(front::Tr("--password-fd 0 reads standard input, so give the text as a FILE"));
    return options;
}

}  // namespace quendavir::cli
