#include "run.h"

#include <quendavir/crypt.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "atomic_file.h"
#include "exit_for.h"
#include "exit_status.h"
#include "help.h"
#include "input.h"
#include "options.h"
#include "password.h"
#include "text_positions.h"

namespace quendavir::cli {
namespace {

constexpr const char* kPrefix = "quendavir-cli: ";

// Without --pieces, a text that one encoded text holds with a chance below
// this is refused before any search: the search would almost surely run
// through every counter, some 20 seconds, and fail.
constexpr double kRefuseBelowChance = 0.01;

// A progress line on a terminal's standard error, shown only once a search has
// run long enough for the user to wonder, and ended with a line break.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err) : err_(err), start_(std::chrono::steady_clock::now()) {}
    ~ProgressLine() {
        if (shown_) err_ << '\n' << std::flush;
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void operator()(const PiecesProgress& progress) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
        if (!shown_ && elapsed < std::chrono::milliseconds(500)) return;
        shown_ = true;
        // The rate this search has shown so far; this machine's speed varies
        // too much for a fixed figure.
        const double rate = progress.tried > 0 ? static_cast<double>(progress.tried) / elapsed.count()
                                                : kTypicalCountersPerSecond;
        std::string line = std::string("\r") + kPrefix + "searching";
        if (progress.pieces > 1)
            line += " piece " + std::to_string(progress.piece + 1) + " of " + std::to_string(progress.pieces);
        line += ": " + FormatCount(static_cast<double>(progress.tried)) + " counters tried, chance " +
                FormatChance(progress.log10Chance) + ", " + FormatDuration(progress.expectedCountersLeft / rate) +
                " left";
        const std::size_t length = line.size();
        line.append(std::max(length, width_) - length, ' ');  // blanks out a longer line before
        width_ = length;
        err_ << line << std::flush;
    }

private:
    std::ostream& err_;
    std::chrono::steady_clock::time_point start_;
    bool shown_ = false;
    std::size_t width_ = 0;
};

void checkStop(const Io& io) {
    if (io.stop.stop_requested()) throw SearchCancelled();
}

std::u16string decodeUtf8(const std::string& bytes, const std::string& what) {
    try {
        return ToUtf16(bytes);
    } catch (const InvalidUtf8Error& e) {
        throw Failure(ExitStatus::CannotConvert,
                      what + " is not valid UTF-8 (at byte " + std::to_string(e.offset()) + ")");
    }
}

// The library names positions in the text it was handed; the user knows the
// text as it came in, before line breaks were added or transport characters dropped.
[[noreturn]] void rethrowAtInputPosition(const UnrepresentableCharacterError& e, const std::u16string& input,
                                         const Options& options) {
    if (e.role() == TextRole::Password) throw Failure(ExitStatus::CannotConvert, e.what());
    std::size_t position = e.position();
    if (options.command == Command::Decode)
        position = PositionBeforeDroppingTransport(input, position);
    else if (options.crlf)
        position = PositionBeforeCrLf(input, position);
    throw Failure(ExitStatus::CannotConvert,
                  UnrepresentableCharacterError(e.role(), e.character(), position, e.codePage()).what());
}

// Without --pieces, refuses at once a text that one encoded text almost
// surely cannot hold, and says how to encode it.
void refuseHopelessText(const Options& options, const std::u16string& input) {
    if (options.command != Command::Encode || options.pieces) return;
    std::size_t length = input.size();
    if (options.crlf) length += WithCrLf(input).size() - input.size();
    const SearchOdds odds(length);
    if (odds.chance() >= kRefuseBelowChance) return;
    // A character the code page lacks is told first: --pieces would not help.
    try {
        SystemCodePage().encode(input, TextRole::Data);
    } catch (const UnrepresentableCharacterError& e) {
        throw Failure(ExitStatus::CannotConvert, e.what());
    }
    throw Failure(ExitStatus::CannotConvert,
                  "a text of " + FormatCount(static_cast<double>(length)) +
                      " characters fits one encoded text with a chance of " +
                      FormatChance(odds.log10Chance()) +
                      " (one encoded text holds about 1,100 characters): the search would run through all " +
                      FormatCount(kSearchLimit) + " counters and fail. Encode it with --pieces: it is split into "
                      "pieces of at most " + std::to_string(kMaxPartLength) +
                      " characters, each an encoded text that decodes alone");
}

std::u16string convert(const Options& options, const std::u16string& input, const std::u16string& password,
                       const Io& io) {
    try {
        if (options.command == Command::Decode) return DecryptPieces(input, password);
        PiecesControl control;
        control.stop = io.stop;
        control.threads = io.threads;
        control.maxPartLength = options.pieces ? kMaxPartLength : std::u16string::npos;
        std::optional<ProgressLine> progress;
        if (io.errIsTerminal) {
            progress.emplace(io.err);
            control.progress = [&progress](const PiecesProgress& p) { (*progress)(p); };
        }
        // The tool writes LF, as text files here hold line breaks.
        return JoinPieces(EncryptPieces(options.crlf ? WithCrLf(input) : input, password, control), u"\n");
    } catch (const UnrepresentableCharacterError& e) {
        rethrowAtInputPosition(e, input, options);
    } catch (const ConversionError& e) {
        throw Failure(ExitStatus::CannotConvert,
                      std::string(e.what()) +
                          ": no counter gives a cipher text free of CR, LF, TAB and NUL. A text this long passes "
                          "only by luck; encode it with --pieces");
    }
}

int encodeOrDecode(const Options& options, Io& io) {
    SetSystemCodePage(options.codePage.value_or(CodePage::numberForEnvironment()));

    // A named input is read first, so that a missing file is reported before
    // the user types a password.
    std::optional<std::string> inputBytes;
    if (options.input) inputBytes = ReadFile(*options.input, io.stop);
    std::u16string password = ObtainPassword(options.password, options.command, io);
    const WipeOnExit wipePassword(password);
    if (!inputBytes) {
        if (io.inIsTerminal) io.err << kPrefix << "type the text, then press Ctrl+D on a line of its own\n" << std::flush;
        inputBytes = ReadStream(io.in, "standard input");
    }
    checkStop(io);
    const std::u16string input =
        decodeUtf8(*inputBytes, options.input ? "the input " + *options.input : std::string("the input"));
    inputBytes.reset();
    refuseHopelessText(options, input);

    // Created before the search, so that an unwritable folder fails at once.
    std::optional<AtomicFile> file;
    if (options.output) file.emplace(*options.output);

    std::u16string result;
    {
        // The provider context for the conversion, released on every way out;
        // a context that cannot be had is an error, never a bare header.
        const ProviderSession session;
        if (!session.connected())
            throw Failure(ExitStatus::InputOutput, "cannot open the key container \"Quendavir\" in " + KeyStoreFolder() +
                                                       ": check that this folder can be created and written");
        result = convert(options, input, password, io);
    }
    const bool hasControls = HasControlCharacters(result);
    if (options.command == Command::Decode && hasControls)
        io.err << kPrefix
               << "warning: the decoded text holds control characters: the password may be wrong, or the input "
                  "may not be an encoded text\n";
    std::string output = ToUtf8(result);
    if (options.command == Command::Encode) output += '\n';

    if (file) {
        file->write(output);
        checkStop(io);
        file->commit();
        return static_cast<int>(ExitStatus::Success);
    }
    if (io.outIsTerminal && hasControls)
        throw Failure(ExitStatus::InputOutput,
                      std::string(options.command == Command::Encode ? "the encoded text" : "the decoded text") +
                          " holds control characters that a terminal would garble or act on, so it is not shown; "
                          "write it to a file with -o OUT, or into a pipe (quendavir-cli ... | other-program)");
    io.out.write(output.data(), static_cast<std::streamsize>(output.size()));
    io.out.flush();
    if (!io.out) throw Failure(ExitStatus::InputOutput, "cannot write to standard output");
    return static_cast<int>(ExitStatus::Success);
}

int report(Io& io, const Exit& exit) {
    io.err << kPrefix << exit.message << '\n';
    if (exit.status == ExitStatus::Usage) io.err << "Try 'quendavir-cli --help' for the options.\n";
    io.err.flush();
    return static_cast<int>(exit.status);
}

}  // namespace

int run(const std::vector<std::string>& args, Io& io) {
    try {
        const Options options = ParseArguments(args);
        if (options.help || options.version) {
            io.out << (options.help ? HelpText() : VersionText()) << std::flush;
            return static_cast<int>(io.out ? ExitStatus::Success : ExitStatus::InputOutput);
        }
        return encodeOrDecode(options, io);
    } catch (...) {
        return report(io, ExitFor(std::current_exception(), io.stop.stop_requested()));
    }
}

}  // namespace quendavir::cli
