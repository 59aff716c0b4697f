// SPDX-License-Identifier: GPL-3.0-or-later
// quendavir crypto library: what the programs (the tool, the window and the
// web page) use.
//
// Enciphers a text under a password into a one-line encoded text and back.
// The encoded text is an 8-character header carrying a counter, followed by
// the RC4 cipher text of the data under the key derived from MD5(password +
// counter). Texts are UTF-16; only on their way to the cipher are they turned
// into single-byte code-page bytes, one byte per character.
//
// Failures leave the library as exceptions derived from quendavir::Error.
//
// Read top-down: encoding and decoding, code pages, the provider context,
// secrets, then the errors. The capitalised parameters (Data, Password) are
// those of the legacy program whose encoded texts this library reads and
// writes. Two more headers: legacy.h holds that program's own calls
// (EncryptData, ConnectCSP ...), spread_search.h the steps of a counter
// search spread over workers that share no memory (the web page).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quendavir {

// ------------------------------------------------------ encode and decode

// A program holds a ProviderContext for each conversion (see below), so that
// two conversions at once, or one left running behind, never release each
// other's.
class ProviderContext;

// CR, LF, TAB and NUL: the characters an encoded text never holds (a text
// box, a mail program or a terminal would change them), which the search
// keeps out of every cipher text and decoding drops.
constexpr bool IsTransportCharacter(char16_t c) noexcept {
    return c == u'\r' || c == u'\n' || c == u'\t' || c == u'\0';
}
// Drops CR, LF, TAB and NUL, so a text that a mail program wrapped still
// decodes. Throws only std::bad_alloc.
std::u16string DropTransportCharacters(std::u16string_view text);
// True when the text holds a control character other than CR, LF and TAB
// (C0, DEL or C1): a decoded text like that hints at a wrong password.
bool HasControlCharacters(std::u16string_view text) noexcept;

// ------------------------------------------- long texts: odds and pieces

// An encoded text's header carries a counter from 0 to kSearchLimit; a
// search tries counters 0 .. kSearchLimit - 1.
inline constexpr std::int32_t kSearchLimit = 99'999'999;

// The odds of the counter search for a text of `length` code-page bytes. Each
// cipher byte avoids CR, LF, NUL and TAB with chance 252/256, so a counter
// passes with chance q = (252/256)^length, independently of the others; the
// search tries counters 0 .. kSearchLimit - 1. Computed in log space, so the
// figures hold for any length (a figure too small for a double reads 0).
class SearchOdds {
public:
    explicit SearchOdds(std::size_t length) noexcept;
    std::size_t length() const noexcept { return length_; }
    // (256/252)^length: the mean number of counters until one passes, were
    // there no limit. Infinite past about 45,000 bytes.
    double expectedCounters() const noexcept;
    // The chance that one of the counters from `tried` up to the limit
    // passes: 1 - (1 - q)^(kSearchLimit - tried).
    double chance(std::uint64_t tried = 0) const noexcept;
    // log10 of chance(tried), also where the chance itself is too small for a double.
    double log10Chance(std::uint64_t tried = 0) const noexcept;
    // The mean number of counters a search that has tried `tried` without
    // success still tries, stopping at the limit: at most kSearchLimit - tried.
    double expectedCountersLeft(std::uint64_t tried = 0) const noexcept;

private:
    std::size_t length_;
    double logPass_;  // log q
};

// Counters per second of the search with two threads on the 2-core build
// machine in a slow spell (see README, Benchmark); the programs use it for
// expected times until they have measured the search themselves.
inline constexpr double kTypicalCountersPerSecond = 4.0e6;

// The longest part of a text that is enciphered as one piece: with it a
// search expects (256/252)^960, about 3.7 million counters, under a second
// at kTypicalCountersPerSecond (0.6 s at the 6 million of a quiet spell),
// and fails with chance below 10^-11.
inline constexpr std::size_t kMaxPartLength = 960;

// Splits a text into parts of at most maxLength UTF-16 units (one code-page
// byte each), the parts joined giving the text back. A part ends right after
// a line break (LF, or a CR not followed by LF) in its last fifth when it
// has one, else at the bound; never between CR and LF, nor inside a
// surrogate pair. A text within the bound, the empty text included, is one
// part. Throws std::invalid_argument for a maxLength below 2.
std::vector<std::u16string_view> SplitIntoParts(std::u16string_view text, std::size_t maxLength = kMaxPartLength);

// Where an encoding in pieces stands, for a progress display.
struct PiecesProgress {
    std::size_t piece = 0;            // the piece being searched, from 0
    std::size_t pieces = 0;           // how many there are
    std::uint64_t tried = 0;          // counters tried so far, every piece
    double expectedCountersLeft = 0;  // for this piece and those after it
    double log10Chance = 0;           // that every piece still to find passes
};

// The expected time left, in seconds, at the rate the search has shown in
// `elapsedSeconds` (this machine's speed varies too much for a fixed figure,
// which serves only before the first counter is counted).
double SecondsLeft(const PiecesProgress& progress, double elapsedSeconds) noexcept;

// How EncryptPieces splits, reports and stops.
struct PiecesControl {
    // Called from the searching thread, at most a few times a second per
    // piece and once at the end of each.
    std::function<void(const PiecesProgress&)> progress;
    std::stop_token stop;
    // Worker threads of each piece's search; 0 uses every core.
    unsigned threads = 0;
    // Parts of at most this length; std::u16string::npos keeps the text whole.
    std::size_t maxPartLength = kMaxPartLength;
    // When set, each piece is handed here as soon as it is found, in order,
    // on the calling thread, and EncryptPieces returns none: a long text's
    // pieces can be written out as they come instead of all held at once.
    // What it throws ends the encoding and comes out of EncryptPieces.
    std::function<void(std::u16string&& piece)> deliver;
};

// Enciphers each part of SplitIntoParts(Data, control.maxPartLength) alone,
// with `context`: the header of the smallest counter whose cipher text of the
// part under Password + counter holds no CR, LF, NUL or TAB, then that cipher
// text. So every piece is the encoded text the legacy program writes for its
// part and decodes alone. Every character of the whole text is checked before
// the first search: a character outside the code page is named by its
// position in Data. Throws UnrepresentableCharacterError, ConversionError
// when no counter passes for a part, SearchCancelled, CipherError, and what
// control.deliver throws. Returns the pieces, or none when control.deliver
// took them.
std::vector<std::u16string> EncryptPieces(const ProviderContext& context, std::u16string_view Data,
                                          std::u16string Password, const PiecesControl& control = {});

// The pieces as they are written out: separated by one empty line, made of
// the given line break.
std::u16string JoinPieces(const std::vector<std::u16string>& pieces, std::u16string_view lineBreak = u"\n");

// Decodes a text of pieces: it is cut at empty lines (lines that are empty
// once CR is removed), each block with CR, LF, TAB and NUL dropped is
// decoded alone (its header's counter, then the cipher text deciphered under
// Password + counter), blank blocks are skipped, and the results are joined.
// A wrong password gives other characters, without error. A single encoded
// text never holds an empty line, so it decodes as one, wrapped or not. A
// text without any block is decoded as it is (and refused as too short). A
// character outside the code page is named by its position in the text with
// CR, LF, TAB and NUL dropped. Throws TextTooShortError,
// UnrepresentableCharacterError, CipherError, and SearchCancelled when `stop`
// is requested: it is looked at every few milliseconds of work, whatever the
// text's shape (one long block or millions of short ones).
std::u16string DecryptPieces(const ProviderContext& context, std::u16string_view Data, std::u16string Password,
                             std::stop_token stop = {});
// DecryptPieces in Data's own memory, which the result takes over: a long
// text is held once, not twice.
std::u16string DecryptPiecesInPlace(const ProviderContext& context, std::u16string&& Data, std::u16string Password,
                                    std::stop_token stop = {});

// ------------------------------------------------------------- code pages

// Which argument of an operation held the offending character.
enum class TextRole { Data, Password };

// A single-byte code page as the legacy platform maps it: all 256 bytes map to
// distinct UTF-16 characters, bytes the published tables leave undefined
// included, so any cipher byte survives the trip to text and back.
class CodePage {
public:
    // The numbers the library has tables for, ascending.
    static const std::array<int, 10>& supported() noexcept;
    // "874, 1250, ..., 1258", for messages and help texts.
    static const std::string& supportedText();
    // The number that a command-line value such as "1251" names, when it is
    // one of supported(); nothing for any other text.
    static std::optional<int> parseNumber(std::string_view text) noexcept;
    // Throws UnknownCodePageError for a number outside supported().
    static const CodePage& byNumber(int number);
    // The code page the legacy platform chose for a locale name such as
    // "pl_PL.UTF-8", "el_GR" or "C": by language, 1252 for every language it
    // does not list (Japanese, Chinese and Korean included: their multi-byte
    // code pages cannot be carried by the format).
    static int numberForLocale(std::string_view locale);
    // The same for this process's environment: LC_ALL, then LC_CTYPE, then
    // LANG, the first that is set and not empty.
    static int numberForEnvironment();

    int number() const noexcept { return number_; }
    char16_t toChar(std::uint8_t byte) const noexcept;
    std::optional<std::uint8_t> toByte(char16_t character) const noexcept;

    // One byte per character; throws UnrepresentableCharacterError naming the
    // first character without a byte, with `role` saying whose it was.
    std::string encode(std::u16string_view text, TextRole role = TextRole::Data) const;
    // Throws as encode does, without making the bytes.
    void check(std::u16string_view text, TextRole role = TextRole::Data) const;
    std::u16string decode(std::string_view bytes) const;

private:
    struct Tables;  // byte -> character, character -> byte
    CodePage(int number, const Tables& tables) noexcept;
    static const std::array<CodePage, 10>& all();

    int number_;
    const Tables* tables_;
};

// The single-byte code page that stands for the system's. 1252 until changed;
// the programs set it at start, and the window again when its code page list
// changes, while none of its conversions runs (one left running after Cancel
// may then read the new one).
const CodePage& SystemCodePage() noexcept;
void SetSystemCodePage(int number);  // throws UnknownCodePageError

// A character as a message names it: its glyph where it has one, always its
// code, "\"é\" (U+00E9)"; only the code for a control or a surrogate.
std::string DescribeCharacter(char32_t character);

// UTF-8 <-> UTF-16. ToUtf16 throws InvalidUtf8Error; ToUtf8 writes a lone
// surrogate as U+FFFD (the code pages never give one).
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

// ------------------------------------------------------- provider context

// The folder that holds the key container, for messages: from XDG_DATA_HOME,
// else the home folder; a description when neither can be found.
std::string KeyStoreFolder();

namespace detail {
struct ContextAccess;
}

// A provider context of one conversion's own on the key container
// "Quendavir" (created on first use), held from construction to destruction.
// Every other ProviderContext, and the legacy session of legacy.h, leave it
// alone, so conversions on several threads, or one left running behind, never
// release each other's. Throws KeyStoreError when no context can be had.
class ProviderContext {
public:
    ProviderContext();
    ~ProviderContext();
    ProviderContext(const ProviderContext&) = delete;
    ProviderContext& operator=(const ProviderContext&) = delete;

private:
    friend struct detail::ContextAccess;
    std::uint32_t handle_;
};

// The legacy program's sentence for a key container it could neither create
// nor open, line breaks as CR LF; a program that tells the user why no
// provider context could be had shows it (with KeyStoreError's reason).
inline constexpr std::string_view kConnectFailedMessage =
    "Error during CryptAcquireContext for a new key container.\r\n"
    "A container with this name probably already exists.";

// ---------------------------------------------------------------- secrets

// Overwrites a string that held a password, in a way the compiler may not
// drop, and empties it. Throws nothing.
void WipeSecret(std::string& secret) noexcept;
void WipeSecret(std::u16string& secret) noexcept;

// Wipes a string that holds a secret when the scope ends, on every way out.
template <typename String>
class WipeOnExit {
public:
    explicit WipeOnExit(String& secret) noexcept : secret_(secret) {}
    ~WipeOnExit() { WipeSecret(secret_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    String& secret_;
};

// Keeps this process from writing a core dump (and other processes of the
// same user from reading its memory), so that a password held during a
// search never lands on disk. The programs call it first thing.
void ProtectProcessMemory() noexcept;

// ---------------------------------------------------------------- errors

// Base of every error the library throws; what() is a sentence a user can read.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The counter search ran through every counter without finding a cipher text
// free of CR, LF, NUL and TAB.
class ConversionError : public Error {
public:
    static constexpr std::int32_t kNumber = static_cast<std::int32_t>(0x800403E7u);
    static constexpr std::string_view kSource = "EncryptData";
    static constexpr std::string_view kDescription = "This data cannot be successfully encrypted";

    ConversionError() : Error(std::string(kDescription)) {}
    std::int32_t number() const noexcept { return kNumber; }
    std::string_view source() const noexcept { return kSource; }
    std::string_view description() const noexcept { return kDescription; }
};

// A character of the data or the password has no byte in the code page in use.
// Nothing is enciphered: a replaced character would not come back. The
// message names a text's character and its position, and only the position
// of a password's.
class UnrepresentableCharacterError : public Error {
public:
    UnrepresentableCharacterError(TextRole role, char32_t character, std::size_t position, int codePage);
    TextRole role() const noexcept { return role_; }
    char32_t character() const noexcept { return character_; }
    // 1-based, counting characters (code points) of the text.
    std::size_t position() const noexcept { return position_; }
    int codePage() const noexcept { return codePage_; }

private:
    TextRole role_;
    char32_t character_;
    std::size_t position_;
    int codePage_;
};

// A text to decode (or one of its pieces) is shorter than the 8-character
// header.
class TextTooShortError : public Error {
public:
    explicit TextTooShortError(std::size_t length);
    std::size_t length() const noexcept { return length_; }

private:
    std::size_t length_;
};

// A step of the cipher (hash, key, encipher, decipher) failed while a provider
// context was held. The step's message has gone to the diagnostic sink
// (ReportError, legacy.h) as well.
class CipherError : public Error {
public:
    using Error::Error;
};

// The key container could neither be created nor opened: what() says so,
// naming the folder and the system's reason.
class KeyStoreError : public Error {
public:
    KeyStoreError(std::string folder, std::string reason);
    // The folder at fault (one that could not be made or opened: the store's
    // own, or one above it) and the system's reason.
    const std::string& folder() const noexcept { return folder_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string folder_;
    std::string reason_;
};

// A search or a decoding was stopped through its stop token.
class SearchCancelled : public Error {
public:
    SearchCancelled() : Error("The search was cancelled.") {}
};

// Bytes handed in as UTF-8 are not valid UTF-8.
class InvalidUtf8Error : public Error {
public:
    explicit InvalidUtf8Error(std::size_t offset);
    // 0-based byte offset of the first byte that does not belong.
    std::size_t offset() const noexcept { return offset_; }

private:
    std::size_t offset_;
};

// A code-page number that the library has no table for.
class UnknownCodePageError : public Error {
public:
    explicit UnknownCodePageError(int number);
    int number() const noexcept { return number_; }

private:
    int number_;
};

}  // namespace quendavir
