// SPDX-License-Identifier: GPL-3.0-or-later
#include "command/run.h"

#include <quendavir/crypt.h>
#include <quendavir/front/encoding_plan.h>
#include <quendavir/front/figures.h>
#include <quendavir/front/translate.h>
#include <quendavir/front/words.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "command/code_page_hint.h"
#include "command/exit_for.h"
#include "command/exit_status.h"
#include "command/help.h"
#include "command/message_line.h"
#include "command/options.h"
#include "command/password.h"
#include "command/progress_line.h"
#include "io/atomic_file.h"
#include "io/line_breaks.h"
#include "io/output_target.h"
#include "io/read_input.h"
#include "io/stream_writer.h"

namespace quendavir::cli {
namespace {

// Without --pieces, a text that one encoded text holds with a chance below
// this is refused before any search: the search would almost surely run
// through every counter, some 20 seconds, and fail.
constexpr double kRefuseBelowChance = 0.01;

LineBreaks lineBreaksOf(const Options& options) {
    if (options.exact) return LineBreaks::Exact;
    return options.crlf ? LineBreaks::Crlf : LineBreaks::AsTyped;
}

void checkStop(const Io& io) {
    if (io.stop.stop_requested()) throw SearchCancelled();
}

// Notepad and other editors start a UTF-8 file with a byte order mark; it is
// no part of the text, and no code page could write it.
std::u16string withoutByteOrderMark(std::u16string text) {
    if (text.starts_with(u'\uFEFF')) text.erase(0, 1);
    return text;
}

// A character of the text comes with the code pages that could hold it (its
// position is the one in the text as given: the CRs of the line breaks are
// added only once every character is known to fit).
[[noreturn]] void rethrowWithHint(const UnrepresentableCharacterError& e, const std::u16string& input) {
    if (e.role() == TextRole::Password) throw Failure(ExitStatus::CannotConvert, front::LibraryErrorMessage(e));
    std::string message = front::LibraryErrorMessage(e);
    if (message.ends_with('.')) message.pop_back();
    throw Failure(ExitStatus::CannotConvert, message + "; " + CodePageHint(input, e.character()));
}

// Decoding checks the code page on the text as given (CR, LF, TAB and NUL are
// in every code page, so a position needs no mapping), then decodes it as
// pieces, each block alone, in the input's own memory, so that no second
// copy of a long text is held beside the result.
std::u16string decode(const ProviderContext& context, std::u16string& input, const std::u16string& password,
                      const Io& io) {
    SystemCodePage().check(input, TextRole::Data);
    return DecryptPiecesInPlace(context, std::move(input), password, io.stop);
}

// Without --pieces, refuses at once a text that one encoded text almost
// surely cannot hold, and says how to encode it.
void refuseHopelessText(const Options& options, const std::u16string& input) {
    if (options.command != Command::Encode || options.pieces) return;
    const std::size_t length = LengthToEncode(input, lineBreaksOf(options));
    const SearchOdds odds(length);
    if (odds.chance() >= kRefuseBelowChance) return;
    // A character the code page lacks is told first: --pieces would not help.
    try {
        SystemCodePage().check(input, TextRole::Data);
    } catch (const UnrepresentableCharacterError& e) {
        rethrowWithHint(e, input);
    }
    throw Failure(ExitStatus::CannotConvert,
                  front::Fill(front::Tr("a text of %1 characters fits one encoded text with a chance of %2 (one "
                                        "encoded text holds about %3 characters): the search would run through all "
                                        "%4 counters and fail. Encode it with --pieces: it is split into pieces of "
                                        "at most %5 characters, each an encoded text that decodes alone"),
                              {front::FormatCount(static_cast<double>(length)), front::FormatChance(odds.log10Chance()),
                               front::FormatCount(front::kMayFailFromCharacters), front::FormatCount(kSearchLimit),
                               std::to_string(kMaxPartLength)}));
}

// `input` is left empty after decoding. When `deliver` is set, an encoding
// hands it each piece as soon as it is found and returns nothing.
std::u16string convert(const ProviderContext& context, const Options& options, std::u16string& input,
                       const std::u16string& password, const Io& io,
                       std::function<void(std::u16string&&)> deliver = {}) {
    try {
        if (options.command == Command::Decode) return decode(context, input, password, io);
        PiecesControl control;
        control.stop = io.stop;
        control.threads = io.threads;
        control.maxPartLength = options.pieces ? kMaxPartLength : std::u16string::npos;
        control.deliver = std::move(deliver);
        std::optional<ProgressLine> progress;
        if (io.errIsTerminal) {
            progress.emplace(io.err, io.errColumns);
            control.progress = [&progress](const PiecesProgress& p) { (*progress)(p); };
        }
        if (lineBreaksOf(options) != LineBreaks::Exact) {
            // A character the code page lacks is named by its place in the
            // text as given, so it is looked for before the CRs are added.
            SystemCodePage().check(input, TextRole::Data);
            PrepareToEncode(input, lineBreaksOf(options));
        }
        // The tool writes LF, as text files here hold line breaks.
        return JoinPieces(EncryptPieces(context, input, password, control), u"\n");
    } catch (const UnrepresentableCharacterError& e) {
        rethrowWithHint(e, input);
    } catch (const ConversionError&) {
        // The error's own text is the legacy provider's ("... encrypted"); the
        // tool says encode, as everywhere else.
        throw Failure(ExitStatus::CannotConvert,
                      front::Tr("the text could not be encoded: no counter gives a cipher text free of CR, LF, TAB "
                                "and NUL. A text this long passes only by luck; encode it with --pieces"));
    }
}

// An encoded text nearly always holds control characters, which a terminal
// would garble or act on: refused before anything is asked.
void refuseEncodingToTerminal(const Options& options, const std::optional<OutputTarget>& target, const Io& io) {
    if (options.command != Command::Encode || options.forceStandardOutput || !io.outIsTerminal) return;
    if (target && target->descriptor != std::optional<int>(1)) return;
    throw Failure(ExitStatus::InputOutput,
                  front::Tr("standard output is a terminal, and an encoded text holds control characters that a "
                            "terminal would garble or act on; write it to a file with -o OUT, or into a pipe "
                            "(quendavir-cli encode ... | other-program), or give -o - to write it to the terminal all "
                            "the same"));
}

std::u16string readText(const Options& options, Io& io) {
    try {
        // Room for the CRs that encoding adds to line breaks, but for --exact.
        if (options.input)
            return ReadFile(*options.input, io.stop, options.command == Command::Encode && !options.exact);
        const std::string prompt = MessageLine(front::Tr("type or paste the text, then press Ctrl+D (Ctrl+C cancels)"));
        if (io.inIsTerminal && io.readTerminalText) return ToUtf16(io.readTerminalText(prompt));
        if (io.inIsTerminal) io.err << prompt << std::flush;
        return ReadStream(io.in, front::Tr("standard input"));
    } catch (const InvalidUtf8Error& e) {
        const std::string byte = std::to_string(e.offset() + 1);
        throw Failure(ExitStatus::CannotConvert,
                      options.input ? front::Fill(front::Tr("the input %1 is not valid UTF-8 (at byte %2)"),
                                                  {*options.input, byte})
                                    : front::Fill(front::Tr("the input is not valid UTF-8 (at byte %1)"), {byte}));
    }
}

int encodeOrDecode(const Options& options, Io& io) {
    SetSystemCodePage(options.codePage.value_or(CodePage::numberForEnvironment()));
    // Where -o sends the result, decided by the file it names: a closed
    // descriptor or the input itself is refused before anything is read.
    std::optional<OutputTarget> target;
    if (options.output) target = ChooseOutputTarget(*options.output, options.input, io.callerDescriptor);
    refuseEncodingToTerminal(options, target, io);

    // Whatever can fail without the password fails before the user types it:
    // the input is read and checked, then the output is made (unnamed until
    // it is committed), so that an unwritable folder or OUT fails at once.
    std::u16string input = withoutByteOrderMark(readText(options, io));
    checkStop(io);
    refuseHopelessText(options, input);
    std::optional<AtomicFile> file;
    if (target) {
        // A descriptor's name is written through the descriptor; standard
        // output's is standard output, as without -o.
        if (!target->descriptor)
            file.emplace(*options.output);
        else if (*target->descriptor != 1)
            file.emplace(*target->descriptor, *options.output);
    }

    std::u16string password = ObtainPassword(options, io);
    const WipeOnExit wipePassword(password);
    if (options.command == Command::Encode && CountCharacters(password) < kShortPasswordCharacters)
        WriteWarning(io.err, front::Fill(front::Tr("a password of fewer than %1 characters is quickly guessed; it is "
                                                   "used all the same"),
                                         {std::to_string(kShortPasswordCharacters)}));

    // Where the result goes. One for a terminal is first looked at whole:
    // it is not shown if it holds control characters, which the terminal
    // would act on. Anywhere else an encoding in pieces writes each piece as
    // soon as it is found, so a long text's pieces are never all held at once
    // (OUT is still named only when whole). A single encoded text is written
    // once the password is wiped.
    std::optional<StreamWriter> standardOutput;
    if (!file) standardOutput.emplace(io.out, front::Tr("standard output"));
    const auto write = [&file, &standardOutput](std::string_view bytes) {
        file ? file->write(bytes) : standardOutput->write(bytes);
    };
    const bool forTerminal = file ? file->isTerminal() : io.outIsTerminal && !options.forceStandardOutput;
    const bool writeEachPiece = options.command == Command::Encode && options.pieces && !forTerminal;
    bool wroteAPiece = false;
    const auto writePiece = [&](std::u16string&& piece) {
        if (std::exchange(wroteAPiece, true)) write("\n\n");  // an empty line between two pieces
        WriteAsUtf8(piece, "", io.stop, write);
    };

    std::u16string result;
    {
        // The conversion's own provider context, released on every way out; one
        // that cannot be had throws KeyStoreError, never gives a bare header.
        const ProviderContext context;
        result = convert(context, options, input, password, io,
                         writeEachPiece ? std::function<void(std::u16string &&)>(writePiece) : nullptr);
    }
    // No copy of the password outlives the conversion, nor the text given up to it.
    WipeSecret(password);
    input = std::u16string();
    const bool hasControls = HasControlCharacters(result);
    if (options.command == Command::Decode && hasControls) {
        // Most likely a wrong password: one message, and a status that says
        // the decoding failed (not the terminal); a file or a pipe still
        // gets the text, with a warning.
        if (forTerminal)
            throw Failure(ExitStatus::CannotConvert,
                          front::Tr("the decoded text holds control characters: the password may be wrong, or the "
                                    "input may not be an encoded text; it is not shown on the terminal, which would "
                                    "garble or act on them: write it with -o OUT or into a pipe (quendavir-cli "
                                    "decode ... | other-program) to see it anyway"));
        WriteWarning(io.err, front::Tr("the decoded text holds control characters: the password may be wrong, or the "
                                       "input may not be an encoded text"));
    }
    if (hasControls && forTerminal)
        throw Failure(ExitStatus::InputOutput,
                      front::Tr("the encoded text holds control characters that a terminal would garble or act on, "
                                "so it is not shown; write it to a file with -o OUT, or into a pipe (quendavir-cli ... "
                                "| other-program)"));
    const std::string_view after =
        options.command == Command::Encode ? "\n" : PrepareToWrite(result, lineBreaksOf(options));
    WriteAsUtf8(result, after, io.stop, write);
    if (file)
        file->commit();
    else
        standardOutput->flush();
    return static_cast<int>(ExitStatus::Success);
}

int report(Io& io, const Exit& exit) {
    WriteMessage(io.err, exit.message);
    if (exit.status == ExitStatus::Usage) WriteHelpHint(io.err);
    return static_cast<int>(exit.status);
}

}  // namespace

int run(const std::vector<std::string>& args, Io& io) {
    try {
        const Options options = ParseArguments(args);
        if (options.help || options.version) {
            StreamWriter out(io.out, front::Tr("standard output"));
            out.write(options.help ? HelpText() : VersionText());
            out.flush();
            return static_cast<int>(ExitStatus::Success);
        }
        return encodeOrDecode(options, io);
    } catch (...) {
        return report(io, ExitFor(std::current_exception(), io.stop.stop_requested()));
    }
}

}  // namespace quendavir::cli
