// SPDX-License-Identifier: GPL-3.0-or-later
// A text file's bytes as a box's text, and a box's text as a file.
//
// Texts come in files written by many programs: Notepad's UTF-8 with its
// byte order mark, its "Unicode" (UTF-16 LE with a mark), editors' plain
// UTF-8, and the legacy platform's own files, one byte a character in the
// system's code page. A file says which only by its bytes, so the rule is
// one for every face: a UTF-16 byte order mark first, then UTF-8 (a mark
// allowed), and bytes that are neither are the code page's.
#pragma once

#include <quendavir/crypt.h>

#include <string>
#include <string_view>

namespace quendavir::front {

// How a file's bytes were read.
enum class FileEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian, CodePage };

struct FileText {
    std::u16string text;
    FileEncoding encoding = FileEncoding::Utf8;
};

// The text a file holds, every character kept (control characters, NUL,
// lone CR or LF included), without its byte order mark:
// - FF FE or FE FF first: UTF-16, little or big endian. A lone surrogate
//   stays as it is (the code page then refuses it, naming its place); an odd
//   last byte, half a character, becomes U+FFFD.
// - else, when all of it is valid UTF-8 (an EF BB BF mark first or not): UTF-8.
// - else one character per byte of `codePage`, as the legacy platform wrote
//   its files; every byte maps to a character, so this never fails.
// A code-page file that starts with the bytes of a UTF-16 mark (FF FE is "яю"
// in 1251, "ÿþ" in 1252) is read as UTF-16: no rule can tell them apart.
FileText TextOfFile(std::string_view bytes, const CodePage& codePage);

// A box's text as a file: each line break (BoxTextToData's) as CR LF, the
// legacy platform's, in UTF-8 without a byte order mark. Every other
// character stays; a lone surrogate becomes U+FFFD, which UTF-8 cannot hold.
std::string FileOfBoxText(std::u16string_view box);

}  // namespace quendavir::front
