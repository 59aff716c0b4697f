// SPDX-License-Identifier: GPL-3.0-or-later
#include <quendavir/front/words.h>

#include <utility>
#include <vector>

namespace quendavir::front {
namespace {

std::string count(std::size_t n) {
    return FormatCount(static_cast<double>(n));
}

}  // namespace

std::string_view ModeCaption(Mode mode) noexcept {
    return mode == Mode::Encode ? ControlWords::encode : ControlWords::decode;
}

std::string ButtonDescription(Mode mode) {
    return mode == Mode::Encode ? "Encode this text" : "Decode this text";
}

std::string ModeDescription(Mode mode) {
    return mode == Mode::Encode ? "The button encodes the text" : "The button decodes the text";
}

std::string TextPlaceholder(Mode mode) {
    return mode == Mode::Encode ? "Type or paste the text to encode" : "Paste the encoded text to decode";
}

std::string TextDescription() {
    return "The text to encode, or the encoded text to decode";
}

std::string ResultDescription() {
    return "The encoded or decoded text; copy it from here";
}

std::string ResultPlaceholder() {
    return "The result comes here";
}

std::string PasswordDescription(std::size_t maxLength) {
    return "At most " + std::to_string(maxLength) + " characters. Enter encodes or decodes";
}

std::string PasswordCutNote(std::size_t maxLength) {
    return "Cut to the first " + std::to_string(maxLength) + " characters.";
}

std::string CodePageDescription() {
    return "The code page the encoded texts are written in; the one they were encoded in decodes them";
}

std::string CodePageName(int number) {
    // The scripts and languages each code page was made for, as their
    // vendor grouped them: a user knows a language, seldom a number.
    static constexpr std::pair<int, std::string_view> kWrittenIn[] = {
        {874, "Thai"},    {1250, "Central European"}, {1251, "Cyrillic"}, {1252, "Western European"},
        {1253, "Greek"},  {1254, "Turkish"},          {1255, "Hebrew"},   {1256, "Arabic"},
        {1257, "Baltic"}, {1258, "Vietnamese"},
    };
    std::string name = std::to_string(number);
    for (const auto& [page, writtenIn] : kWrittenIn)
        if (page == number) name.append(" ").append(writtenIn);
    return name;
}

std::string_view ProgressTitle(Mode mode) noexcept {
    return mode == Mode::Encode ? "Searching" : "Decoding";
}

std::string CopiedNote(std::size_t characters) {
    return "Copied " + count(characters) + (characters == 1 ? " character." : " characters.");
}

std::string PageIntroduction() {
    return "Encodes a text under a password into a one-line encoded text, and decodes it back. Everything runs in "
           "this page: nothing is sent anywhere and nothing is stored. Not strong protection: the cipher's key has "
           "40 bits.";
}

std::string PageNeedsBrowserMessage() {
    // The oldest versions whose Content-Security-Policy allows WebAssembly by
    // 'wasm-unsafe-eval', which the page's policy names; older ones refuse to
    // compile the module (or lack WebAssembly, or SIMD, which the page then
    // does without).
    return "This browser cannot run this page: it needs JavaScript and WebAssembly, as in Chrome or Edge 97, "
           "Firefox 102, Safari 16 or any later version.";
}

std::string OpenFileCaption() {
    return "Open file";
}

std::string OpenFileDescription() {
    return "Open a text file into the Text box, or drop one on the box: UTF-8, UTF-16 with a byte order mark, or "
           "else one byte a character in the chosen code page";
}

std::string SaveResultCaption() {
    return "Save result";
}

std::string SaveResultDescription() {
    return "Save the result as a text file: UTF-8, line breaks as CR LF";
}

std::string ResultFileName(Mode mode) {
    return mode == Mode::Encode ? "encoded.txt" : "decoded.txt";
}

std::string EmptyPasswordQuestion() {
    return "The password is empty.\n\nAnyone can decode a text encoded without a password. Encode it anyway?";
}

std::string PiecesQuestion(std::string_view failure) {
    return std::string(failure) +
           "\n\nOr encode it as pieces now: each piece is an encoded text of its own, and each decodes alone, in "
           "the legacy program too. Encode the text as pieces?";
}

std::string CodePageQuestion(std::string_view failure, int number, Mode mode) {
    const std::string page = std::to_string(number);
    return std::string(failure) + "\n\nSwitch to code page " + page + " and " +
           (mode == Mode::Encode ? "encode" : "decode") + " the text again?";
}

std::string FollowUpQuestion(const ConversionOutcome& outcome, Mode mode) {
    if (outcome.kind != ConversionOutcome::Kind::Failed) return {};
    if (outcome.piecesWouldHelp) return PiecesQuestion(outcome.message);
    if (outcome.codePageThatHolds != 0) return CodePageQuestion(outcome.message, outcome.codePageThatHolds, mode);
    return {};
}

std::string SearchFailedMessage(std::size_t length) {
    return "The text could not be encoded.\n\nNo counter up to " + FormatCount(kSearchLimit) +
           " gives a cipher text free of line breaks, tabs and NUL characters. A text of " + count(length) +
           " characters passes with a chance of " + FormatChance(SearchOdds(length).log10Chance()) +
           ", and this one did not.\n\nChange the password or the text a little and encode again: each change "
           "gives the same chance anew. A text shorter by some 100 characters nearly always passes.";
}

std::string UnrepresentableMessage(std::string_view refusal, const CodePageFit& fit) {
    std::string message(refusal);
    if (fit.wholeText.size() == 1)
        return message + "\n\nCode page " + ListCodePages(fit.wholeText) + " can hold the whole text.";
    if (!fit.wholeText.empty())
        return message + "\n\nCode pages " + ListCodePages(fit.wholeText) + " can hold the whole text.";
    if (fit.character.empty()) return message + "\n\nNo code page can hold this character.";
    return message + "\n\nNo one code page can hold the whole text; this character is in code page" +
           (fit.character.size() > 1 ? "s " : " ") + ListCodePages(fit.character) + ".";
}

std::string NotConnectedMessage(std::string_view folder, std::string_view providerMessage) {
    return "The key store could not be opened, so nothing was converted.\n\nIt is kept in " + std::string(folder) +
           ": check that this folder can be created and written.\n\nThe provider reported:\n" +
           std::string(providerMessage);
}

std::string ConversionFailedMessage(std::string_view what) {
    return "The text could not be converted: " + std::string(what);
}

std::string OutOfMemoryMessage() {
    return "There is not enough memory to convert this text. Close other tabs or programs, or convert a shorter "
           "text.";
}

std::string TooLongMessage(std::size_t length, std::size_t most) {
    return "The text holds " + count(length) + " characters, more than " + count(most) + ", the most this page takes.";
}

std::string FileTooLargeMessage(std::string_view fileName, std::size_t bytes, std::size_t most) {
    return "The file \"" + std::string(fileName) + "\" holds " + count(bytes) + " bytes, more than " + count(most) +
           ", the most this page opens.";
}

std::string FileUnreadableMessage(std::string_view fileName, std::string_view what) {
    return "The file \"" + std::string(fileName) + "\" could not be read: " + std::string(what);
}

std::string ResultNote(const ConversionOutcome& outcome, Mode mode) {
    if (outcome.kind != ConversionOutcome::Kind::Converted) return {};
    if (outcome.pieces > 1)
        return "The text is too long for one encoded text, so it was encoded as " + std::to_string(outcome.pieces) +
               " pieces, separated by empty lines. Each piece decodes alone in the legacy program; Decode here "
               "takes them all at once.";
    if (mode == Mode::Decode && HasControlCharacters(outcome.text))
        return "The password may be wrong, or this may not be an encoded text.";
    return {};
}

std::string OpenedNote(std::string_view fileName, std::size_t characters, FileEncoding encoding, int codePage) {
    std::string how;
    switch (encoding) {
        case FileEncoding::Utf8: how = "UTF-8"; break;
        case FileEncoding::Utf16LittleEndian: how = "UTF-16 (little endian)"; break;
        case FileEncoding::Utf16BigEndian: how = "UTF-16 (big endian)"; break;
        case FileEncoding::CodePage: how = "code page " + CodePageName(codePage) + ", as it is not UTF-8"; break;
    }
    return "Opened \"" + std::string(fileName) + "\": " + count(characters) +
           (characters == 1 ? " character" : " characters") + ", read as " + how + ".";
}

std::string SearchProgressText(const PiecesProgress& progress, double seconds, bool mayFail) {
    std::string text = "Looking for a counter whose cipher text holds no line break, tab or NUL.\n";
    if (progress.pieces > 1)
        text += "Piece " + std::to_string(progress.piece + 1) + " of " + std::to_string(progress.pieces) + ": ";
    text += FormatCount(static_cast<double>(progress.tried)) +
            " counters tried.\nChance of success: " + FormatChance(progress.log10Chance) +
            ". Expected time left: " + FormatDuration(SecondsLeft(progress, seconds)) + ".";
    if (mayFail && progress.pieces <= 1)
        text +=
            "\nA text this long may not fit one encoded text. If the search fails, you will be asked whether to "
            "encode it as pieces.";
    return text;
}

std::string SearchProgressLine(const PiecesProgress& progress, double secondsLeft, std::size_t room,
                               std::string_view prefix) {
    const bool pieces = progress.pieces > 1;
    const std::string piece = std::to_string(progress.piece + 1), of = std::to_string(progress.pieces);
    const std::string tried = FormatCount(static_cast<double>(progress.tried));
    const std::string chance = FormatChance(progress.log10Chance);
    const std::string left = FormatDuration(secondsLeft) + " left";
    const std::string searching = std::string("searching") + (pieces ? " piece " + piece + " of " + of : "") + ": ";
    const std::string shortPiece = pieces ? "piece " + piece + "/" + of : "";
    // From the whole report to the least that says anything.
    const std::vector<std::string> forms = {
        std::string(prefix) + searching + tried + " counters tried, chance " + chance + ", " + left,
        searching + tried + " counters tried, chance " + chance + ", " + left,
        (pieces ? shortPiece + ": " : "") + tried + " tried, chance " + chance + ", " + left,
        (pieces ? shortPiece + ": " : "") + tried + " tried, " + left,
        (pieces ? shortPiece + ", " : "") + left,
        left,
    };
    for (const std::string& form : forms)
        if (form.size() <= room) return form;
    return forms.back().substr(0, room);  // a terminal of a few columns: what fits
}

std::string DecodingProgressText(std::size_t length) {
    return "Decoding " + count(length) + " characters.\nCancel stops it and leaves the result as it was.";
}

std::string SearchRateText(double countersPerSecond) {
    return FormatCount(countersPerSecond) + " counters per second";
}

}  // namespace quendavir::front
