// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: every form an option's value may take, and the usage
// error each mistake gets (the first mistake on the line wins) as the user
// sees it.
#include "command/options.h"
#include "cli_harness.h"

namespace quendavir::cli::testing {
namespace {

// Each spelling of -o's value, attached or separate, short or long, and even before the command,
// must give the same output name.
TEST(ParseArguments, ValueForms) {
    const std::vector<std::string> outputForms[] = {
        {"encode", "-o", "out"},    {"encode", "-oout"},     {"encode", "--output", "out"},
        {"encode", "--output=out"}, {"-o", "out", "encode"},
    };
    // args[1] labels a failure; it is the word after the command or the option, enough to tell the
    // five forms apart.
    for (const auto& args : outputForms) EXPECT_EQ(ParseArguments(args).output, "out") << args[1];
    // Once -o wants a value, the next word is taken whole, dash or not, so "-h" here is a file
    // name.
    EXPECT_EQ(ParseArguments({"encode", "-o", "-h"}).output, "-h") << "a value may start with a dash";
    // Because "-h" was taken as -o's value, help must stay unset.
    EXPECT_FALSE(ParseArguments({"encode", "-o", "-h"}).help);
    // After "--" nothing is read as an option, so "-o" becomes the input FILE.
    EXPECT_EQ(ParseArguments({"encode", "--", "-o"}).input, "-o");
    // A lone dash sets no input path, the same result as giving no FILE at all.
    EXPECT_EQ(ParseArguments({"encode", "-"}).input, std::nullopt);
    // std::get throws if the password holds any other source, so this also checks that the = form
    // picks the descriptor source.
    EXPECT_EQ(std::get<PasswordFromDescriptor>(ParseArguments({"decode", "--password-fd=3"}).password).fd, 3);
    // A repeated --codepage is not a usage error as a repeated -o is; the later value, 1250, wins.
    EXPECT_EQ(ParseArguments({"encode", "--codepage", "1251", "--codepage=1250"}).codePage, 1250);
}

// Each mistake, as the user sees it: the usage error's own message after the
// tool's name, a pointer to --help, exit status 2 and nothing on standard output.
TEST_F(CliTest, UsageErrorsExitWithTwo) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "say what to do: encode or decode"},
        {{"translate"}, "unknown command 'translate'; use encode or decode"},
        {{"encode", "a", "b"}, "give at most one input FILE"},
        {{"encode", "-o"}, "-o needs a value"},
        {{"encode", "-o", "a", "-o"}, "give -o only once"},
        {{"encode", "-o", "a", "--output=b"}, "give -o only once"},
        {{"encode", "--output"}, "--output needs a value"},
        {{"encode", "--output="}, "--output needs a file name"},
        {{"encode", "--crlf=yes"}, "--crlf takes no value"},
        {{"decode", "--crlf"},
         "--crlf applies to encode only: decode writes each CR LF as LF, or the text exactly with --exact"},
        {{"encode", "--crlf", "--exact"}, "give --crlf or --exact, not both: --exact keeps every byte as given"},
        {{"encode", "--exact=yes"}, "--exact takes no value"},
        {{"decode", "--pieces"}, "--pieces applies to encode only: decode takes pieces as they come"},
        {{"encode", "--frob=x"}, "--frob takes no value"},
        {{"encode", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"encode", "-hx"}, "unknown option '-hx'"},
        {{"--frob", "--help"}, "unknown option '--frob'"},
        {{"encode", "--password-env", "A", "--password-file", "f"}, "--password-file: give only one password source"},
        {{"encode", "--password-env", "A", "--password-file"}, "--password-file needs a value"},
        {{"encode", "--password-fd", "-1"}, "--password-fd needs a file descriptor number of 0 or more"},
        {{"encode", "--password-fd="}, "--password-fd needs a whole number, not ''"},
        {{"encode", "--password-fd", "three"}, "--password-fd needs a whole number, not 'three'"},
        {{"encode", "--password-fd", "0"}, "--password-fd 0 reads standard input, so give the text as a FILE"},
        {{"encode", "--codepage", "932"},
         "code page '932' is not supported; use one of 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258"},
        {{"encode", "--codepage", "12x"},
         "code page '12x' is not supported; use one of 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = Run(c.args, "text");
        EXPECT_EQ(outcome.status, 2);
        // A usage error writes nothing to standard output.
        EXPECT_EQ(outcome.out, "");
        // Standard error must match exactly, so any extra line or different prefix fails the case.
        EXPECT_EQ(outcome.err, "quendavir-cli: " + c.message + "\nTry 'quendavir-cli --help' for the options.\n");
    }
}

}  // namespace
}  // namespace quendavir::cli::testing
