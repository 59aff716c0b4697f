// One press of Go, away from the widgets: connect to the provider, encode or
// decode, disconnect; every way it can end, as a value.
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

    // Every copy of the password is wiped when it goes.
    ~ConversionRequest() { WipeSecret(password); }
};

struct ConversionOutcome {
    enum class Kind {
        Converted,     // text holds the result
        Cancelled,     // the search was stopped; nothing to show
        NotConnected,  // no provider context; message is kConnectFailedMessage, in LF
        Failed,        // the library refused; message is the error's text
    };
    Kind kind = Kind::Failed;
    std::u16string text;
    std::string message;
};

// Runs on whatever thread calls it. Decoding drops CR, LF, TAB and NUL from
// the data first: an encoded text never holds them, and a mail program that
// wrapped it added them.
ConversionOutcome Convert(const ConversionRequest& request, const SearchControl& control);

}  // namespace quendavir::window
