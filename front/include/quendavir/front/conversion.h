// SPDX-License-Identifier: GPL-3.0-or-later
// One conversion as the faces run it: a provider context of its own, encode
// or decode, release it; every way it can end, as a value.
#pragma once

#include <quendavir/crypt.h>

#include <cstdint>
#include <string>

namespace quendavir::front {

enum class Mode : std::int16_t { Encode = 0, Decode = 1 };

struct ConversionRequest {
    Mode mode = Mode::Encode;
    // The box's text with line breaks as CR LF (BoxTextToData).
    std::u16string data;
    std::u16string password;
    // Encode as pieces whatever the text's chance (the user chose it after a
    // single search failed).
    bool asPieces = false;

    // Every copy of the password is wiped when it goes.
    ~ConversionRequest() { WipeSecret(password); }
};

struct ConversionOutcome {
    enum class Kind : std::int32_t {
        Converted,     // text holds the result
        Cancelled,     // the search was stopped; nothing to show
        NotConnected,  // no provider context; message says why
        Failed,        // message says why
    };
    Kind kind = Kind::Failed;
    std::u16string text;
    std::string message;
    // The encoded pieces the text holds, separated by an empty line (LF);
    // 1 for one encoded text and for a decoded text.
    std::size_t pieces = 1;
    // A single search failed on a text that pieces would split: the face
    // offers to encode it so (PiecesQuestion).
    bool piecesWouldHelp = false;
    // A character of the text is not in the code page in use, and this one
    // holds the whole text: the face offers to switch (CodePageQuestion). 0 for none.
    int codePageThatHolds = 0;
};

// The outcome of a failure told in `message`.
ConversionOutcome Failed(std::string message);

// Runs on whatever thread calls it; control.maxPartLength is chosen here, by
// PlanEncoding. Decoding takes pieces: the data is cut at empty lines and
// each block, with CR, LF, TAB and NUL dropped (a mail program that wrapped
// it added them), is decoded alone. A library error, a key store that cannot
// be opened and memory running out come back as outcomes, each with its sentence.
ConversionOutcome Convert(const ConversionRequest& request, const PiecesControl& control);

// The outcome of a character of request's text or password that the code page
// lacks (`error`, as the library threw it for request.data): its position as
// the box counts it, and the code page that would hold the text.
ConversionOutcome RefusedCharacter(const ConversionRequest& request, const UnrepresentableCharacterError& error);

// The outcome of a key store that could not be opened.
ConversionOutcome NotConnected(const KeyStoreError& error);

}  // namespace quendavir::front
