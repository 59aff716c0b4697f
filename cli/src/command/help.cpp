// SPDX-License-Identifier: GPL-3.0-or-later
#include "command/help.h"

namespace quendavir::cli {

std::string HelpText() {
    return R"(Usage: quendavir-cli encode [FILE] [-o OUT] [options]
       quendavir-cli decode [FILE] [-o OUT] [options]

Enciphers a text under a password into a one-line encoded text, or deciphers
an encoded text back. The text comes from FILE (or standard input when FILE is
absent or -) as UTF-8, and the result goes to OUT (or standard output) as UTF-8.
A UTF-8 byte order mark at the very start of the input is dropped.

encode  writes the encoded text followed by one newline (the newline is not
        part of the encoded text). The text is enciphered as the same text
        typed into the window: each LF not preceded by CR becomes CR LF, and
        one line break at the very end (a text file's last line ends with
        one) is dropped, so a letter gets the same encoded text in the tool,
        the window and the web page. --exact enciphers the bytes as given.
        One encoded text holds about 1,100 characters: the search for a
        counter stops at 99,999,999, and a text of 1,200 characters fails
        about half the time. A text whose chance is below 1 % is refused at
        once, unless --pieces is given.
decode  cuts its input at empty lines and decodes each block alone, so it
        takes pieces; it drops CR, LF, TAB and NUL first (an encoded text
        never holds them, so a trailing newline or a wrapped line does no
        harm). A line of only spaces or control characters parts two pieces
        too. The decoded text is written as a text file: each line break
        (CR LF, or a lone CR) as LF, and one LF at the end if it does not
        end with a line break. --exact writes the decoded text exactly,
        with nothing added or changed.

Options:
  -o, --output OUT        write the result to OUT, atomically: a failed,
                          cancelled or killed run leaves no partial file and
                          never touches an existing OUT. A new OUT is
                          readable by its owner only; an existing one keeps
                          its mode (and, for root, its owner), and one that
                          may not be written is refused. Links are followed
                          to the file they name, never replaced.
                          /dev/stdout, /dev/stderr, /dev/fd/N and
                          /proc/self/fd/N write to that open descriptor
                          (appending if it was opened to append), as does
                          any other name of standard output's or standard
                          error's file. A closed standard stream, or the
                          input file, as OUT is refused.
  --exact                 the bytes as they are: encode enciphers the text
                          as given (line breaks as they come, the last one
                          too), decode writes the decoded text exactly
  --crlf                  (encode) turn each LF not already preceded by CR
                          into CR LF and keep every line break, the last
                          one too (kept for the scripts that use it)
  --pieces                (encode) split a text longer than 960 characters
                          into parts, at a line break where one is near, and
                          encode each alone: the pieces, separated by an
                          empty line, each decode alone in the legacy
                          program, and decode joins them back. A search per
                          piece takes about a second; each piece is written
                          as soon as it is found. A shorter text gives one
                          piece, as without --pieces.
  --codepage N            the single-byte code page the text is enciphered in:
                          874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257
                          or 1258. By default it follows the language of the
                          locale (LC_ALL, then LC_CTYPE, then LANG), as the
                          legacy system chose it; 1252 for the C locale and
                          every language without its own. Japanese, Chinese
                          and Korean locales fall back to 1252 (the format
                          cannot carry their multi-byte code pages).
  -h, --help              show this help and exit
  -V, --version           show the version and exit

The password (at most 30 characters, as the window takes; a longer one is
refused because the window could not decode its texts) never comes from the
command line itself. By default it is asked on the terminal without echo
(twice when encoding; the two must match). A password shorter than 8
characters draws a warning when encoding, but is used. Or:
  --password-file F       the first line of file F, without its line break
  --password-env NAME     the value of environment variable NAME
  --password-fd N         the first line read from file descriptor N (one
                          the caller opened; read without echo when it is a
                          terminal)
  --allow-empty-password  (encode) encode under an empty password: refused
                          without it, as anyone could decode such a text.
                          Decoding takes an empty password without it.

When standard output is a terminal, encode refuses at once, and decode does
not print a result with control characters other than LF, CR and TAB (the
password is most likely wrong; exit status 1): write it to a file with -o OUT
or into a pipe instead, or give -o - to print it.
An unreadable input, an OUT that cannot be made and a text too long without
--pieces are refused before the password is asked.
Written to a file or a pipe, such a decoded text draws a warning on
standard error (exit status 0): the password may be wrong, or the input may
not be an encoded text. Ctrl+C, SIGTERM or SIGHUP cancels cleanly at any
stage; a second Ctrl+C ends the tool at once.
The input may hold at most 32 MiB.

Strength: the key has 40 bits, found by trial in days on a PC whatever the
password; see "How strong is it" in README.md (share/doc/quendavir).

Exit status:
  0    success
  1    the text cannot be encoded or decoded: an input over 32 MiB, a
       character the code page lacks, input (or a password) that is not
       valid UTF-8, a text to decode shorter than 8 characters, a text too
       long for one encoded text (without --pieces), no counter gives a
       usable cipher text, a cipher step failed, a password over 30
       characters, typed passwords that differ, an empty password for
       encoding without --allow-empty-password, a decoded text with control
       characters for a terminal (most likely a wrong password)
  2    usage error: unknown option or command, missing value, unknown code
       page, an unset --password-env variable
  3    input or output error: a file, stream, the terminal or the key store
       cannot be read or written; an encoded text for a terminal;
       a resource limit the tool cannot work within (named in the message)
  130  cancelled (Ctrl+C, SIGTERM or SIGHUP)
)";
}

std::string VersionText() {
    return std::string("quendavir-cli ") + QUENDAVIR_VERSION + "\n";
}

}  // namespace quendavir::cli
