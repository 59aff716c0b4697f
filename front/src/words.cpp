// SPDX-License-Identifier: GPL-3.0-or-later
// Every word in English, marked for the catalogues (po/) and translated where
// it is said. A word holds its figures as %1 ... %9, so a translation puts
// them where its grammar wants them. The catalogues hold one form of each
// word, not one per number: where a counted noun would have to agree with
// its count, a translation says it as a label and the count after a colon.
#include <quendavir/front/words.h>

#include <utility>
#include <vector>

namespace quendavir::front {
namespace {

std::string count(std::size_t n) {
    return FormatCount(static_cast<double>(n));
}

std::string number(std::size_t n) {
    return std::to_string(n);
}

// Columns a terminal gives a UTF-8 text: one per character (a combining mark
// counted as one errs on the short side).
std::size_t columns(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The first `room` characters of a UTF-8 text, never half of one.
std::string firstColumns(std::string_view text, std::size_t room) {
    std::size_t end = 0, taken = 0;
    while (end < text.size()) {
        std::size_t next = end + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        if (++taken > room) break;
        end = next;
    }
    return std::string(text.substr(0, end));
}

}  // namespace

// ------------------------------------------------------------ the controls

std::string ControlWords::text() {
    return Tr("Text");
}
std::string ControlWords::password() {
    return Tr("Password");
}
std::string ControlWords::result() {
    return Tr("Result");
}
std::string ControlWords::mode() {
    // TRANSLATORS: the group of the two options Encode and Decode.
    return Tr("Mode");
}
std::string ControlWords::codePage() {
    return WithoutAccessKey(CodePageCaption());
}
std::string ControlWords::yes() {
    return Tr("Yes");
}
std::string ControlWords::no() {
    return Tr("No");
}
std::string ControlWords::ok() {
    return Tr("OK");
}
std::string ControlWords::cancel() {
    return Tr("Cancel");
}
std::string ControlWords::copyResult() {
    return Tr("Copy result");
}
std::string ControlWords::language() {
    return Tr("Language");
}

std::string ModeCaption(Mode mode) {
    // TRANSLATORS: an option and the button's caption; & marks its access
    // key (Alt+letter), one in each caption, none alike among "&Encode",
    // "&Decode" and "&Code page".
    return mode == Mode::Encode ? Tr("&Encode") : Tr("&Decode");
}

std::string CodePageCaption() {
    // TRANSLATORS: the label of the list of code pages; & marks its access key.
    return Tr("&Code page");
}

std::string ButtonDescription(Mode mode) {
    return mode == Mode::Encode ? Tr("Encode this text") : Tr("Decode this text");
}

std::string ModeDescription(Mode mode) {
    return mode == Mode::Encode ? Tr("The button encodes the text") : Tr("The button decodes the text");
}

std::string TextPlaceholder(Mode mode) {
    return mode == Mode::Encode ? Tr("Type or paste the text to encode") : Tr("Paste the encoded text to decode");
}

std::string TextDescription() {
    return Tr("The text to encode, or the encoded text to decode");
}

std::string ResultDescription() {
    return Tr("The encoded or decoded text; copy it from here");
}

std::string ResultPlaceholder() {
    return Tr("The result comes here");
}

std::string PasswordDescription(std::size_t maxLength) {
    return Fill(Tr("At most %1 characters. Enter encodes or decodes"), {number(maxLength)});
}

std::string PasswordCutNote(std::size_t maxLength) {
    return Fill(Tr("Cut to the first %1 characters."), {number(maxLength)});
}

std::string CodePageDescription() {
    return Tr("The code page the encoded texts are written in; the one they were encoded in decodes them");
}

std::string CodePageName(int number) {
    // The scripts and languages each code page was made for, as their
    // vendor grouped them: a user knows a language, seldom a number.
    static constexpr std::pair<int, const char*> kWrittenIn[] = {
        // TRANSLATORS: the scripts and languages a code page is for, after its number: "1251 Cyrillic".
        {874, N_("Thai")},    {1250, N_("Central European")}, {1251, N_("Cyrillic")}, {1252, N_("Western European")},
        {1253, N_("Greek")},  {1254, N_("Turkish")},          {1255, N_("Hebrew")},   {1256, N_("Arabic")},
        {1257, N_("Baltic")}, {1258, N_("Vietnamese")},
    };
    std::string name = std::to_string(number);
    for (const auto& [page, writtenIn] : kWrittenIn)
        if (page == number) name.append(" ").append(Tr(writtenIn));
    return name;
}

std::string ProgressTitle(Mode mode) {
    return mode == Mode::Encode ? Tr("Searching") : Tr("Decoding");
}

std::string CopiedNote(std::size_t characters) {
    if (characters == 1) return Tr("Copied 1 character.");
    return Fill(Tr("Copied %1 characters."), {count(characters)});
}

std::string PageIntroduction() {
    return Tr(
        "Encodes a text under a password into a one-line encoded text, and decodes it back. Everything runs in "
        "this page: nothing is sent anywhere and nothing is stored. Not strong protection: the cipher's key has "
        "40 bits.");
}

std::string PageNeedsBrowserMessage() {
    // The oldest versions whose Content-Security-Policy allows WebAssembly by
    // 'wasm-unsafe-eval', which the page's policy names; older ones refuse to
    // compile the module (or lack WebAssembly, or SIMD, which the page then
    // does without).
    return Tr(
        "This browser cannot run this page: it needs JavaScript and WebAssembly, as in Chrome or Edge 97, "
        "Firefox 102, Safari 16 or any later version.");
}

std::string OpenFileCaption() {
    return Tr("Open file");
}

std::string OpenFileDescription() {
    return Tr(
        "Open a text file into the Text box, or drop one on the box: UTF-8, UTF-16 with a byte order mark, or else "
        "one byte a character in the chosen code page");
}

std::string SaveResultCaption() {
    return Tr("Save result");
}

std::string SaveResultDescription() {
    return Tr("Save the result as a text file: UTF-8, line breaks as CR LF");
}

std::string ResultFileName(Mode mode) {
    // TRANSLATORS: the name of a saved file; keep it a plain file name ending in .txt.
    return mode == Mode::Encode ? Tr("encoded.txt") : Tr("decoded.txt");
}

// ------------------------------------------------------------ questions

std::string EmptyPasswordQuestion() {
    return Tr("The password is empty.\n\nAnyone can decode a text encoded without a password. Encode it anyway?");
}

std::string PiecesQuestion(std::string_view failure) {
    return std::string(failure) + "\n\n" +
           Tr("Or encode it as pieces now: each piece is an encoded text of its own, and each decodes alone, in "
              "the legacy program too. Encode the text as pieces?");
}

std::string CodePageQuestion(std::string_view failure, int number, Mode mode) {
    const std::string page = std::to_string(number);
    return std::string(failure) + "\n\n" +
           Fill(mode == Mode::Encode ? Tr("Switch to code page %1 and encode the text again?")
                                     : Tr("Switch to code page %1 and decode the text again?"),
                {page});
}

std::string FollowUpQuestion(const ConversionOutcome& outcome, Mode mode) {
    if (outcome.kind != ConversionOutcome::Kind::Failed) return {};
    if (outcome.piecesWouldHelp) return PiecesQuestion(outcome.message);
    if (outcome.codePageThatHolds != 0) return CodePageQuestion(outcome.message, outcome.codePageThatHolds, mode);
    return {};
}

// ------------------------------------------------------------ messages

std::string SearchFailedMessage(std::size_t length) {
    return Fill(Tr("The text could not be encoded.\n\nNo counter up to %1 gives a cipher text free of line breaks, "
                   "tabs and NUL characters. A text of %2 characters passes with a chance of %3, and this one did "
                   "not.\n\nChange the password or the text a little and encode again: each change gives the same "
                   "chance anew. A text shorter by some 100 characters nearly always passes."),
                {FormatCount(kSearchLimit), count(length), FormatChance(SearchOdds(length).log10Chance())});
}

std::string UnrepresentableMessage(std::string_view refusal, const CodePageFit& fit) {
    std::string message = std::string(refusal) + "\n\n";
    if (fit.wholeText.size() == 1)
        return message + Fill(Tr("Code page %1 can hold the whole text."), {ListCodePages(fit.wholeText)});
    if (!fit.wholeText.empty())
        return message + Fill(Tr("Code pages %1 can hold the whole text."), {ListCodePages(fit.wholeText)});
    if (fit.character.empty()) return message + Tr("No code page can hold this character.");
    return message + Fill(fit.character.size() > 1
                              ? Tr("No one code page can hold the whole text; this character is in code pages %1.")
                              : Tr("No one code page can hold the whole text; this character is in code page %1."),
                          {ListCodePages(fit.character)});
}

std::string NotConnectedMessage(std::string_view folder, std::string_view providerMessage) {
    return Fill(Tr("The key store could not be opened, so nothing was converted.\n\nIt is kept in %1: check that "
                   "this folder can be created and written.\n\nThe provider reported:\n%2"),
                {folder, providerMessage});
}

std::string ConversionFailedMessage(std::string_view what) {
    return Fill(Tr("The text could not be converted: %1"), {what});
}

std::string OutOfMemoryMessage() {
    return Tr(
        "There is not enough memory to convert this text. Close other tabs or programs, or convert a shorter text.");
}

std::string TooLongMessage(std::size_t length, std::size_t most) {
    return Fill(Tr("The text holds %1 characters, more than %2, the most this page takes."),
                {count(length), count(most)});
}

std::string FileTooLargeMessage(std::string_view fileName, std::size_t bytes, std::size_t most) {
    return Fill(Tr("The file \"%1\" holds %2 bytes, more than %3, the most this page opens."),
                {fileName, count(bytes), count(most)});
}

std::string FileUnreadableMessage(std::string_view fileName, std::string_view what) {
    return Fill(Tr("The file \"%1\" could not be read: %2"), {fileName, what});
}

std::string LibraryErrorMessage(const Error& error) {
    if (const auto* refused = dynamic_cast<const UnrepresentableCharacterError*>(&error)) {
        const std::string position = number(refused->position()), page = std::to_string(refused->codePage());
        // A password's character stays out of the message: messages are shown and logged.
        if (refused->role() == TextRole::Password)
            return Fill(Tr("The password holds a character at position %1, which cannot be written in code page %2."),
                        {position, page});
        return Fill(Tr("The text holds %1 at position %2, which cannot be written in code page %3."),
                    {DescribeCharacter(refused->character()), position, page});
    }
    if (const auto* tooShort = dynamic_cast<const TextTooShortError*>(&error))
        return Fill(Tr("The text is too short to be an encoded text: it has %1 characters, and an encoded text has "
                       "at least 8."),
                    {number(tooShort->length())});
    if (const auto* invalid = dynamic_cast<const InvalidUtf8Error*>(&error))
        // Positions in messages count from 1, as the user counts.
        return Fill(Tr("The input is not valid UTF-8 (at byte %1)."), {number(invalid->offset() + 1)});
    if (const auto* store = dynamic_cast<const KeyStoreError*>(&error))
        return Fill(Tr("Cannot open the key container \"Quendavir\" in %1: %2; check that this folder can be created "
                       "and written."),
                    {store->folder(), store->reason()});
    if (const auto* unknown = dynamic_cast<const UnknownCodePageError*>(&error))
        return Fill(Tr("Code page %1 is not supported; use one of %2."),
                    {std::to_string(unknown->number()), CodePage::supportedText()});
    if (dynamic_cast<const ConversionError*>(&error)) return Tr("This data cannot be successfully encrypted");
    if (dynamic_cast<const SearchCancelled*>(&error)) return Tr("The search was cancelled.");
    return error.what();
}

// ------------------------------------------------------------ notes

std::string ResultNote(const ConversionOutcome& outcome, Mode mode) {
    if (outcome.kind != ConversionOutcome::Kind::Converted) return {};
    if (outcome.pieces > 1)
        return Fill(Tr("The text is too long for one encoded text, so it was encoded as %1 pieces, separated by "
                       "empty lines. Each piece decodes alone in the legacy program; Decode here takes them all at "
                       "once."),
                    {number(outcome.pieces)});
    if (mode == Mode::Decode && HasControlCharacters(outcome.text))
        return Tr("The password may be wrong, or this may not be an encoded text.");
    return {};
}

std::string OpenedNote(std::string_view fileName, std::size_t characters, FileEncoding encoding, int codePage) {
    std::string how;
    switch (encoding) {
        case FileEncoding::Utf8: how = "UTF-8"; break;
        case FileEncoding::Utf16LittleEndian: how = Tr("UTF-16 (little endian)"); break;
        case FileEncoding::Utf16BigEndian: how = Tr("UTF-16 (big endian)"); break;
        case FileEncoding::CodePage:
            how = Fill(Tr("code page %1, as it is not UTF-8"), {CodePageName(codePage)});
            break;
    }
    // TRANSLATORS: %1 a file name, %2 a count, %3 how it was read: "UTF-8", "code page 1251 Cyrillic, as it is not UTF-8".
    return Fill(characters == 1 ? Tr("Opened \"%1\": 1 character, read as %3.")
                                : Tr("Opened \"%1\": %2 characters, read as %3."),
                {fileName, count(characters), how});
}

// ------------------------------------------------------------ progress

std::string SearchProgressText(const PiecesProgress& progress, double seconds, bool mayFail) {
    std::string text = Tr("Looking for a counter whose cipher text holds no line break, tab or NUL.") + "\n";
    if (progress.pieces > 1)
        text += Fill(Tr("Piece %1 of %2: "), {number(progress.piece + 1), number(progress.pieces)});
    text += Fill(Tr("%1 counters tried.\nChance of success: %2. Expected time left: %3."),
                 {FormatCount(static_cast<double>(progress.tried)), FormatChance(progress.log10Chance),
                  FormatDuration(SecondsLeft(progress, seconds))});
    if (mayFail && progress.pieces <= 1)
        text += "\n" + Tr("A text this long may not fit one encoded text. If the search fails, you will be asked "
                          "whether to encode it as pieces.");
    return text;
}

std::string SearchProgressLine(const PiecesProgress& progress, double secondsLeft, std::size_t room,
                               std::string_view prefix) {
    const bool pieces = progress.pieces > 1;
    const std::string piece = number(progress.piece + 1), of = number(progress.pieces);
    const std::string tried = FormatCount(static_cast<double>(progress.tried));
    const std::string chance = FormatChance(progress.log10Chance);
    // TRANSLATORS: the time a search still needs, %1 a duration such as "about 4 min".
    const std::string left = Fill(Tr("%1 left"), {FormatDuration(secondsLeft)});
    const std::string whole = pieces ? Fill(Tr("searching piece %1 of %2: %3 counters tried, chance %4, %5"),
                                            {piece, of, tried, chance, left})
                                     : Fill(Tr("searching: %1 counters tried, chance %2, %3"), {tried, chance, left});
    // From the whole report to the least that says anything.
    const std::vector<std::string> forms = {
        std::string(prefix) + whole,
        whole,
        pieces ? Fill(Tr("piece %1/%2: %3 tried, chance %4, %5"), {piece, of, tried, chance, left})
               : Fill(Tr("%1 tried, chance %2, %3"), {tried, chance, left}),
        pieces ? Fill(Tr("piece %1/%2: %3 tried, %4"), {piece, of, tried, left})
               : Fill(Tr("%1 tried, %2"), {tried, left}),
        pieces ? Fill(Tr("piece %1/%2, %3"), {piece, of, left}) : left,
        left,
    };
    for (const std::string& form : forms)
        if (columns(form) <= room) return form;
    return firstColumns(forms.back(), room);  // a terminal of a few columns: what fits
}

std::string DecodingProgressText(std::size_t length) {
    return Fill(Tr("Decoding %1 characters.\nCancel stops it and leaves the result as it was."), {count(length)});
}

std::string SearchRateText(double countersPerSecond) {
    return Fill(Tr("%1 counters per second"), {FormatCount(countersPerSecond)});
}

}  // namespace quendavir::front
