// SPDX-License-Identifier: GPL-3.0-or-later
// One press of Go, away from the widgets: open a provider context of its own,
// encode or decode, release it; every way it can end, as a value.
#pragma once

#include <quendavir/crypt.h>

#include <string>

namespace quendavir::window {

enum class Mode : std::int16_t { Encode = 0, Decode = 1 };

struct ConversionRequest {
    Mode mode = Mode::Encode;
    // The upper box's text with line breaks as CR LF.
    std::u16string data;
    std::u16string password;
    // Encode as pieces whatever the text's chance (the user chose it after a
    // single search failed).
    bool asPieces = false;

    // Every copy of the password is wiped when it goes.
    ~ConversionRequest() { WipeSecret(password); }
};

struct ConversionOutcome {
    enum class Kind {
        Converted,     // text holds the result
        Cancelled,     // the search was stopped; nothing to show
        NotConnected,  // no provider context; message is kConnectFailedMessage, in LF, and the system's reason
        Failed,        // the library refused; message is the error's text
    };
    Kind kind = Kind::Failed;
    std::u16string text;
    std::string message;
    // The encoded pieces the text holds, separated by an empty line (LF, the
    // lower box's line break); 1 for one encoded text and for a decoded text.
    std::size_t pieces = 1;
    // NotConnected: the folder of the key store that could not be opened.
    std::string keyStoreFolder{};
    // A single search failed on a text that pieces would split: the window
    // offers to encode it so.
    bool piecesWouldHelp = false;
};

// Encoding keeps the text whole while one encoded text holds it with at least
// this chance; below it, the text is encoded in pieces.
inline constexpr double kPiecesBelowChance = 0.5;

// Why a single search failed and what to do, for a text kept whole of
// `length` characters (the web page says it the same way).
std::string SearchFailedMessage(const ConversionError& error, std::size_t length);

// Runs on whatever thread calls it; control.maxPartLength is chosen here.
// Decoding takes pieces: the data is cut at empty lines and each block, with
// CR, LF, TAB and NUL dropped (a mail program that wrapped it added them),
// is decoded alone.
ConversionOutcome Convert(const ConversionRequest& request, const PiecesControl& control);

// What the window's progress dialog and the page's progress area say while
// an encoding searches: the piece, the counters tried, the chance and the
// expected time left at the rate shown over `seconds`.
std::string SearchProgressText(const PiecesProgress& progress, double seconds);

// The note above the lower box after a conversion in `mode`: the pieces an
// encoding gave, or that a decoded text hints at a wrong password. Empty for none.
std::string ResultNote(const ConversionOutcome& outcome, Mode mode);

}  // namespace quendavir::window
