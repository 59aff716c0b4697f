// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: every form an option's value may take, and the usage
// error each mistake gets (the first mistake on the line wins).
#include <gtest/gtest.h>

#include "exit_status.h"
#include "options.h"

namespace quendavir::cli {
namespace {

TEST(ParseArguments, ValueForms) {
    const std::vector<std::string> outputForms[] = {
        {"encode", "-o", "out"},       {"encode", "-oout"},         {"encode", "--output", "out"},
        {"encode", "--output=out"},    {"-o", "out", "encode"},
    };
    for (const auto& args : outputForms) EXPECT_EQ(ParseArguments(args).output, "out") << args[1];
    EXPECT_EQ(ParseArguments({"encode", "-o", "-h"}).output, "-h") << "a value may start with a dash";
    EXPECT_FALSE(ParseArguments({"encode", "-o", "-h"}).help);
    EXPECT_EQ(ParseArguments({"encode", "--", "-o"}).input, "-o");
    EXPECT_EQ(ParseArguments({"encode", "-"}).input, std::nullopt);
    EXPECT_EQ(std::get<PasswordFromDescriptor>(ParseArguments({"decode", "--password-fd=3"}).password).fd, 3);
    EXPECT_EQ(ParseArguments({"encode", "--codepage", "1251", "--codepage=1250"}).codePage, 1250);
}

TEST(ParseArguments, UsageErrors) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"encode", "-o", "a", "-o"}, "give -o only once"},
        {{"encode", "-o", "a", "--output=b"}, "give -o only once"},
        {{"encode", "--output"}, "--output needs a value"},
        {{"encode", "--output="}, "--output needs a file name"},
        {{"encode", "--crlf=yes"}, "--crlf takes no value"},
        {{"decode", "--pieces"}, "--pieces applies to encode only: decode takes pieces as they come"},
        {{"encode", "--frob=x"}, "--frob takes no value"},
        {{"encode", "-hx"}, "unknown option '-hx'"},
        {{"--frob", "--help"}, "unknown option '--frob'"},
        {{"encode", "--password-env", "A", "--password-file", "f"}, "--password-file: give only one password source"},
        {{"encode", "--password-env", "A", "--password-file"}, "--password-file needs a value"},
        {{"encode", "--password-fd", "-1"}, "--password-fd needs a file descriptor number of 0 or more"},
        {{"encode", "--password-fd="}, "--password-fd needs a whole number, not ''"},
        {{"encode", "--password-fd", "0"}, "--password-fd 0 reads standard input, so give the text as a FILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            ParseArguments(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const Failure& e) {
            EXPECT_EQ(e.status(), ExitStatus::Usage);
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace quendavir::cli
