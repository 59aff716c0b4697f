// SPDX-License-Identifier: GPL-3.0-or-later
// Every word the faces show about a conversion, said once: the names of the
// controls (what a screen reader reads too), the messages, notes and
// questions, and the progress. UTF-8; line breaks as LF.
#pragma once

#include <quendavir/crypt.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "code_page_fit.h"
#include "conversion.h"
#include "figures.h"
#include "text_file.h"
#include "translate.h"

namespace quendavir::front {

// ------------------------------------------------------------ the controls

// The names of the controls, as labels, captions and accessible names, in
// the user's language.
struct ControlWords {
    static std::string text();
    static std::string password();
    static std::string result();
    // The group of the two modes.
    static std::string mode();
    static std::string codePage();
    // The answers of a question and a message, and what stops a search.
    static std::string yes();
    static std::string no();
    static std::string ok();
    static std::string cancel();
    // The web page's button that copies the result, every character kept.
    static std::string copyResult();
    // The web page's list of the languages it speaks.
    static std::string language();
};

// The most characters of a password: what the legacy program's box took.
inline constexpr std::size_t kPasswordMaxLength = 30;

// The mode's caption with its access key marked: "&Encode" or "&Decode";
// without the marker (WithoutAccessKey), the button's and the option's name.
std::string ModeCaption(Mode mode);
// The code page control's caption with its access key marked: "&Code page".
std::string CodePageCaption();
// What the button does in `mode`: "Encode this text".
std::string ButtonDescription(Mode mode);
// What choosing `mode` does: "The button encodes the text".
std::string ModeDescription(Mode mode);
// The upper box's placeholder in `mode`.
std::string TextPlaceholder(Mode mode);
std::string TextDescription();
std::string ResultDescription();
std::string ResultPlaceholder();
// "At most 30 characters. Enter encodes or decodes".
std::string PasswordDescription(std::size_t maxLength);
// Shown while a password cut to the box's limit stays at that length.
std::string PasswordCutNote(std::size_t maxLength);
// What the code page control is for: which code page the encoded texts are
// written in, and that the one they were encoded in decodes them.
std::string CodePageDescription();
// A code page as a list names it: its number and the script or languages it
// is for, "1251 Cyrillic"; the number alone for one the format lacks.
std::string CodePageName(int number);
// The title over a running conversion's progress: "Searching", "Decoding".
std::string ProgressTitle(Mode mode);
// After the result was copied: "Copied 1,234 characters."
std::string CopiedNote(std::size_t characters);
// What the web page is, above its boxes.
std::string PageIntroduction();
// What the web page shows instead of its boxes where the browser cannot run
// it (no JavaScript, no WebAssembly, or a Content-Security-Policy it does not
// know): what it needs and the oldest browsers that have it. Plain text, put
// into the page's HTML when the page is built.
std::string PageNeedsBrowserMessage();
// The web page's button that opens a text file into the upper box, and what
// it does: which files it reads and how (TextOfFile's rule).
std::string OpenFileCaption();
std::string OpenFileDescription();
// The web page's button that saves the result as a file, and what it does
// (FileOfBoxText's rule).
std::string SaveResultCaption();
std::string SaveResultDescription();
// The name a saved result is offered under: "encoded.txt", "decoded.txt".
std::string ResultFileName(Mode mode);

// ------------------------------------------------------------ questions

std::string EmptyPasswordQuestion();
// After a single search failed (`failure`, SearchFailedMessage): offers pieces.
std::string PiecesQuestion(std::string_view failure);
// After a character was refused (`failure`, with the code pages that fit
// named): offers to convert again under code page `number`.
std::string CodePageQuestion(std::string_view failure, int number, Mode mode);
// The question a conversion's outcome in `mode` asks, if any: to encode as
// pieces after a failed single search (piecesWouldHelp), else to switch to
// the code page that holds the text (codePageThatHolds); empty for none. Yes
// is its default answer, and Escape answers No.
std::string FollowUpQuestion(const ConversionOutcome& outcome, Mode mode);

// ------------------------------------------------------------ messages

// A single search of a text kept whole, of `length` characters, found no counter.
std::string SearchFailedMessage(std::size_t length);
// A character the code page lacks (`refusal`, the library's sentence with
// the position as the box counts it), and which code pages would hold it.
std::string UnrepresentableMessage(std::string_view refusal, const CodePageFit& fit);
// The key store could not be opened: its folder and the provider's words.
std::string NotConnectedMessage(std::string_view folder, std::string_view providerMessage);
// An error the faces have no sentence of their own for.
std::string ConversionFailedMessage(std::string_view what);
std::string OutOfMemoryMessage();
// A text over the most a face takes.
std::string TooLongMessage(std::size_t length, std::size_t most);
// A file over the most bytes a face opens.
std::string FileTooLargeMessage(std::string_view fileName, std::size_t bytes, std::size_t most);
// A file the face could not read (`what`: the system's or browser's words).
std::string FileUnreadableMessage(std::string_view fileName, std::string_view what);

// A library error as the user reads it: the typed ones from their parts, in
// the user's language; any other by its what().
std::string LibraryErrorMessage(const Error& error);

// ------------------------------------------------------------ notes

// The note above the result after a conversion in `mode`: the pieces an
// encoding gave, or that a decoded text hints at a wrong password. Empty for none.
std::string ResultNote(const ConversionOutcome& outcome, Mode mode);
// After a file was opened into a box: its name, the characters it gave and
// how its bytes were read (`codePage`: the one its bytes were read in, when
// they were neither UTF-8 nor UTF-16).
std::string OpenedNote(std::string_view fileName, std::size_t characters, FileEncoding encoding, int codePage);

// ------------------------------------------------------------ progress

// While an encoding searches: the piece, the counters tried, the chance and
// the expected time left at the rate shown over `seconds`; with `mayFail`,
// that the search may fail and what then.
std::string SearchProgressText(const PiecesProgress& progress, double seconds, bool mayFail);
// The same in one line of at most `room` characters, for a terminal: where
// the whole report is too long, `prefix` (the program's name) goes first,
// then the words are shortened, then the chance, then the counters; the time
// left stays while anything can.
std::string SearchProgressLine(const PiecesProgress& progress, double secondsLeft, std::size_t room,
                               std::string_view prefix);
// While a text of `length` characters is decoded.
std::string DecodingProgressText(std::size_t length);
// "1,234,567 counters per second".
std::string SearchRateText(double countersPerSecond);

}  // namespace quendavir::front
