// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 conversion and the character checks shared by the window and the command line.
#include <quendavir/crypt.h>

namespace quendavir {

// Keeps the remaining units in their order. Reserving the input's size avoids regrowth, since the
// result is never longer.
std::u16string DropTransportCharacters(std::u16string_view text) {
    std::u16string kept;
    kept.reserve(text.size());
    for (char16_t c : text) {
        if (!IsTransportCharacter(c)) kept += c;
    }
    return kept;
}

// CR, LF and TAB are allowed; NUL and any other C0 unit, DEL and C1 units count as control
// characters.
bool HasControlCharacters(std::u16string_view text) noexcept {
    for (char16_t c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\t') continue;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    }
    return false;
}

// A strict decoder: every error reports the index of the lead byte of the bad sequence. Lead bytes
// C0, C1, F5–FF and stray continuation bytes 80–BF are refused at once.
std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned lead = byte(i);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        std::size_t length;
        char32_t c;
        char32_t minimum;
        // The lead's payload bits seed c; minimum is the smallest value that needs this length.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, minimum = 0x10000;
        } else {
            throw InvalidUtf8Error(i);
        }
        // A truncated sequence or a non-continuation byte fails here. For E2 82 AC the steps run
        // 0x2, 0x82, 0x20AC.
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= utf8.size() || (byte(i + k) & 0xC0) != 0x80) throw InvalidUtf8Error(i);
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (c < minimum || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) throw InvalidUtf8Error(i);
        // Code points above the BMP become a surrogate pair; 0x1F600 gives D83D DE00.
        if (c > 0xFFFF) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

// Each UTF-16 unit yields at most 3 bytes (a pair of 2 units yields 4), so the reserve is enough.
// A lone surrogate becomes U+FFFD, encoded as EF BF BD.
std::string ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace quendavir
