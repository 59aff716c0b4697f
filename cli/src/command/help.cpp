// SPDX-License-Identifier: GPL-3.0-or-later
#include "command/help.h"

#include <quendavir/front/translate.h>

#include <string_view>

namespace quendavir::cli {
namespace {

// The help is said in pieces a translator can take one at a time: a
// paragraph, or the description of one command, option or exit status. The
// names the user types (commands, options, FILE, OUT) and the statuses stay
// in the code, in the left column; the translated description is laid out
// beside them, its own lines (the translator's, each under some 54
// characters) indented to that column.
void appendIndented(std::string& help, std::string_view text, std::size_t column) {
    // Every line after the first is indented by `column` spaces, and the first is not, because the
    // caller places it right after the names; for "a\nb" at column 8 this appends "a\n", eight
    // spaces, "b\n".
    bool lineStart = false;
    for (const char c : text) {
        // A newline right after a newline gets no indent, so an empty line inside a description
        // stays empty, with no trailing spaces.
        if (lineStart && c != '\n') help.append(column, ' ');
        help += c;
        lineStart = c == '\n';
    }
    // This ends the entry with a line break: the descriptions given here end without one, and
    // without it the next entry would start on the same line.
    help += '\n';
}

// "  NAMES   description...": the names padded to the description's column.
void appendEntry(std::string& help, std::string_view names, std::string_view description, std::size_t column) {
    help += names;
    // The names are padded to the column, e.g. "  --password-env NAME" (21 characters) gets 5
    // spaces to reach 26. A name as long as the column or longer gets one space, so its first
    // description line starts later while the following lines still sit at the column; the check
    // also keeps the subtraction from wrapping around.
    help.append(names.size() < column ? column - names.size() : 1, ' ');
    appendIndented(help, description, column);
}

// Each column fits the longest names of its kind with two spaces to spare: "encode" and "decode"
// have 6 characters, "  --allow-empty-password" has 24 and "  130" has 5.
constexpr std::size_t kCommandColumn = 8;
constexpr std::size_t kOptionColumn = 26;
constexpr std::size_t kStatusColumn = 7;

// The option descriptions arrive marked with N_, so extraction finds them where they are written;
// Tr looks them up at this call, while commands and statuses are translated at their own call
// sites.
void appendOption(std::string& help, std::string_view names, const char* description) {
    appendEntry(help, names, front::Tr(description), kOptionColumn);
}

}  // namespace

// The help is built top to bottom: usage, a paragraph, the commands, the options, the password
// sources, the terminal rules, the strength note and the exit statuses. Each translated paragraph
// ends without a line break, so the code adds every break and blank line between pieces.
std::string HelpText() {
    std::string help;
    // TRANSLATORS: the two lines show how the tool is called; %1 and %2 are the
    // commands with their arguments. Keep the second line under the first.
    help += front::Fill(front::Tr("Usage: %1\n       %2"), {"quendavir-cli encode [FILE] [-o OUT] [options]",
                                                            "quendavir-cli decode [FILE] [-o OUT] [options]"});
    // One break ends the usage's second line, and the other leaves a blank line before the
    // paragraph.
    help += "\n\n";
    // TRANSLATORS: the paragraphs of --help are wrapped by hand under 80
    // columns (the descriptions of commands, options and exit statuses under
    // about 54): keep their lines short. FILE, OUT, F, N, NAME, the commands
    // and the options (--exact) are typed by the user: keep them as they are.
    help += front::Tr(
        "Enciphers a text under a password into a one-line encoded text, or deciphers\n"
        "an encoded text back. The text comes from FILE (or standard input when FILE is\n"
        "absent or -) as UTF-8, and the result goes to OUT (or standard output) as UTF-8.\n"
        "A UTF-8 byte order mark at the very start of the input is dropped.");
    help += "\n\n";
    appendEntry(help, "encode",
                // "1 % is" reads to xgettext as a printf directive; this is no format.
                // xgettext:no-c-format
                front::Tr("writes the encoded text followed by one newline (the newline is not\n"
                          "part of the encoded text). The text is enciphered as the same text\n"
                          "typed into the window: each LF not preceded by CR becomes CR LF, and\n"
                          "one line break at the very end (a text file's last line ends with\n"
                          "one) is dropped, so a letter gets the same encoded text in the tool,\n"
                          "the window and the web page. --exact enciphers the bytes as given.\n"
                          "One encoded text holds about 1,100 characters: the search for a\n"
                          "counter stops at 99,999,999, and a text of 1,200 characters fails\n"
                          "about half the time. A text whose chance is below 1 % is refused at\n"
                          "once, unless --pieces is given."),
                kCommandColumn);
    appendEntry(help, "decode",
                front::Tr("cuts its input at empty lines and decodes each block alone, so it\n"
                          "takes pieces; it drops CR, LF, TAB and NUL first (an encoded text\n"
                          "never holds them, so a trailing newline or a wrapped line does no\n"
                          "harm). A line of only spaces or control characters parts two pieces\n"
                          "too. The decoded text is written as a text file: each line break\n"
                          "(CR LF, or a lone CR) as LF, and one LF at the end if it does not\n"
                          "end with a line break. --exact writes the decoded text exactly,\n"
                          "with nothing added or changed."),
                kCommandColumn);
    // The decode entry already ends with a line break, so this one break leaves a blank line
    // before "Options:".
    help += '\n';
    help += front::Tr("Options:");
    // This ends the heading line; the option entries follow at once, each padded to column 26.
    help += '\n';
    appendOption(help, "  -o, --output OUT",
                 N_("write the result to OUT, atomically: a failed,\n"
                    "cancelled or killed run leaves no partial file and\n"
                    "never touches an existing OUT. A new OUT is\n"
                    "readable by its owner only; an existing one keeps\n"
                    "its mode (and, for root, its owner), and one that\n"
                    "may not be written is refused. Links are followed\n"
                    "to the file they name, never replaced.\n"
                    "/dev/stdout, /dev/stderr, /dev/fd/N and\n"
                    "/proc/self/fd/N write to that open descriptor\n"
                    "(appending if it was opened to append), as does\n"
                    "any other name of standard output's or standard\n"
                    "error's file. A closed standard stream, or the\n"
                    "input file, as OUT is refused."));
    appendOption(help, "  --exact",
                 N_("the bytes as they are: encode enciphers the text\n"
                    "as given (line breaks as they come, the last one\n"
                    "too), decode writes the decoded text exactly"));
    appendOption(help, "  --crlf",
                 N_("(encode) turn each LF not already preceded by CR\n"
                    "into CR LF and keep every line break, the last\n"
                    "one too (kept for the scripts that use it)"));
    appendOption(help, "  --pieces",
                 N_("(encode) split a text longer than 960 characters\n"
                    "into parts, at a line break where one is near, and\n"
                    "encode each alone: the pieces, separated by an\n"
                    "empty line, each decode alone in the legacy\n"
                    "program, and decode joins them back. A search per\n"
                    "piece takes about a second; each piece is written\n"
                    "as soon as it is found. A shorter text gives one\n"
                    "piece, as without --pieces."));
    appendOption(help, "  --codepage N",
                 N_("the single-byte code page the text is enciphered in:\n"
                    "874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257\n"
                    "or 1258. By default it follows the language of the\n"
                    "locale (LC_ALL, then LC_CTYPE, then LANG), as the\n"
                    "legacy system chose it; 1252 for the C locale and\n"
                    "every language without its own. Japanese, Chinese\n"
                    "and Korean locales fall back to 1252 (the format\n"
                    "cannot carry their multi-byte code pages)."));
    appendOption(help, "  -h, --help", N_("show this help and exit"));
    appendOption(help, "  -V, --version", N_("show the version and exit"));
    // The last option entry ends with its own break, so this break makes the blank line before the
    // password paragraph.
    help += '\n';
    help += front::Tr(
        "The password (at most 30 characters, as the window takes; a longer one is\n"
        "refused because the window could not decode its texts) never comes from the\n"
        "command line itself. By default it is asked on the terminal without echo\n"
        "(twice when encoding; the two must match). A password shorter than 8\n"
        "characters draws a warning when encoding, but is used. Or:");
    // There is only one break here, so the password options follow right under the paragraph that
    // ends with "Or:", with no blank line between them.
    help += '\n';
    // The password options use the same column as the list above, so their descriptions line up
    // with it.
    appendOption(help, "  --password-file F", N_("the first line of file F, without its line break"));
    appendOption(help, "  --password-env NAME", N_("the value of environment variable NAME"));
    appendOption(help, "  --password-fd N",
                 N_("the first line read from file descriptor N (one\n"
                    "the caller opened; read without echo when it is a\n"
                    "terminal)"));
    appendOption(help, "  --allow-empty-password",
                 N_("(encode) encode under an empty password: refused\n"
                    "without it, as anyone could decode such a text.\n"
                    "Decoding takes an empty password without it."));
    help += '\n';
    // This paragraph is one translated piece with its own line breaks, and unlike the entries it
    // gets no indentation.
    help += front::Tr(
        "When standard output is a terminal, encode refuses at once, and decode does\n"
        "not print a result with control characters other than LF, CR and TAB (the\n"
        "password is most likely wrong; exit status 1): write it to a file with -o OUT\n"
        "or into a pipe instead, or give -o - to print it.\n"
        "An unreadable input, an OUT that cannot be made and a text too long without\n"
        "--pieces are refused before the password is asked.\n"
        "Written to a file or a pipe, such a decoded text draws a warning on\n"
        "standard error (exit status 0): the password may be wrong, or the input may\n"
        "not be an encoded text. Ctrl+C, SIGTERM or SIGHUP cancels cleanly at any\n"
        "stage; a second Ctrl+C ends the tool at once.\n"
        "The input may hold at most 32 MiB.");
    help += "\n\n";
    // The strength note is a piece of its own, set off by blank lines on both sides.
    help += front::Tr(
        "Strength: the key has 40 bits, found by trial in days on a PC whatever the\n"
        "password; see \"How strong is it\" in README.md (share/doc/quendavir).");
    help += "\n\n";
    help += front::Tr("Exit status:");
    help += '\n';
    // These numbers are written as text and are not taken from ExitStatus; they match its values
    // 0, 1, 2, 3 and 130, so a change there has to be made here too.
    appendEntry(help, "  0", front::Tr("success"), kStatusColumn);
    appendEntry(help, "  1",
                front::Tr("the text cannot be encoded or decoded: an input over 32 MiB, a\n"
                          "character the code page lacks, input (or a password) that is not\n"
                          "valid UTF-8, a text to decode shorter than 8 characters, a text too\n"
                          "long for one encoded text (without --pieces), no counter gives a\n"
                          "usable cipher text, a cipher step failed, a password over 30\n"
                          "characters, typed passwords that differ, an empty password for\n"
                          "encoding without --allow-empty-password, a decoded text with control\n"
                          "characters for a terminal (most likely a wrong password)"),
                kStatusColumn);
    appendEntry(help, "  2",
                front::Tr("usage error: unknown option or command, missing value, unknown code\n"
                          "page, an unset --password-env variable"),
                kStatusColumn);
    appendEntry(help, "  3",
                front::Tr("input or output error: a file, stream, the terminal or the key store\n"
                          "cannot be read or written; an encoded text for a terminal;\n"
                          "a resource limit the tool cannot work within (named in the message)"),
                kStatusColumn);
    // 130 is 128 plus the number of SIGINT, the value of ExitStatus::Cancelled.
    appendEntry(help, "  130", front::Tr("cancelled (Ctrl+C, SIGTERM or SIGHUP)"), kStatusColumn);
    // The text ends with the last entry's own line break, so printing it adds no blank line at the
    // end.
    return help;
}

std::string VersionText() {
    // The version line does not go through Tr, so the program name and version read the same in
    // every language, followed by one line break.
    return std::string("quendavir-cli ") + QUENDAVIR_VERSION + "\n";
}

}  // namespace quendavir::cli
