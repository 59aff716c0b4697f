// SPDX-License-Identifier: GPL-3.0-or-later
// Line breaks between a text file and an encoded text. The window and the web
// page encipher a line break as CR LF, and a text typed into them has no line
// break after its last line; a text file here holds LF and ends its last
// line with one. By default the tool makes a file's text the same text as the
// one typed in the window, so the same letter gets the same encoding in every
// face, and turns a decoded text back into a text file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quendavir::cli {

enum class LineBreaks {
    // Default. Encoding: one final line break (LF or CR LF) is dropped, then
    // each LF not preceded by CR becomes CR LF. Decoding: each line break (CR
    // LF, or a lone CR) is written as LF, as the window shows and copies it,
    // and a text that does not end with a line break gets one LF.
    AsTyped,
    // --crlf, kept for the scripts that use it: each LF not preceded by CR
    // becomes CR LF, every line break kept, the last one too (encode only).
    Crlf,
    // --exact: the bytes as given, nothing added or dropped, both ways.
    Exact,
};

// The CRs that --crlf adds to `text`.
std::size_t CrsAdded(std::u16string_view text);

// Adds them in place: a text whose capacity has room for them is never held
// twice (see ReadFile's roomForCrs).
void AddCrs(std::u16string& text);

// The length of `text` once ready to encode under `mode` (for the search's
// odds, before the text is changed).
std::size_t LengthToEncode(std::u16string_view text, LineBreaks mode);

// Makes `text` the text to encode under `mode`, in place.
void PrepareToEncode(std::u16string& text, LineBreaks mode);

// Makes a decoded text the text to write under `mode`, in place, and returns
// what is written after it ("\n" or nothing).
std::string_view PrepareToWrite(std::u16string& decoded, LineBreaks mode);

}  // namespace quendavir::cli
