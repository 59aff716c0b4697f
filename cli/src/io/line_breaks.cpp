// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/line_breaks.h"

namespace quendavir::cli {
namespace {

// An LF not already preceded by CR.
bool needsCr(std::u16string_view text, std::size_t i) {
    return text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r');
}

// The units of the line break that ends `text` (LF or CR LF), or 0. A lone
// CR is kept: no text file here ends its lines with one.
std::size_t finalLineBreak(std::u16string_view text) {
    if (!text.ends_with(u'\n')) return 0;
    return text.ends_with(u"\r\n") ? 2 : 1;
}

}  // namespace

std::size_t CrsAdded(std::u16string_view text) {
    std::size_t added = 0;
    for (std::size_t i = 0; i < text.size(); ++i) added += needsCr(text, i);
    return added;
}

void AddCrs(std::u16string& text) {
    const std::size_t added = CrsAdded(text);
    if (added == 0) return;
    std::size_t from = text.size();
    text.resize(text.size() + added);
    // Back to front: `to` stays past `from` by the CRs still to add before
    // it, so a unit and the one before it are read before they are written.
    std::size_t to = text.size();
    while (from-- > 0) {
        const bool cr = needsCr(text, from);
        text[--to] = text[from];
        if (cr) text[--to] = u'\r';
    }
}

std::size_t LengthToEncode(std::u16string_view text, LineBreaks mode) {
    if (mode == LineBreaks::Exact) return text.size();
    if (mode == LineBreaks::AsTyped) text.remove_suffix(finalLineBreak(text));
    return text.size() + CrsAdded(text);
}

void PrepareToEncode(std::u16string& text, LineBreaks mode) {
    if (mode == LineBreaks::Exact) return;
    if (mode == LineBreaks::AsTyped) text.resize(text.size() - finalLineBreak(text));
    AddCrs(text);
}

std::string_view PrepareToWrite(std::u16string& decoded, LineBreaks mode) {
    if (mode != LineBreaks::AsTyped) return {};
    // Front to back: the window shows CR LF, a lone CR and a lone LF each as
    // one line break (and copies it as LF), so each is written as LF.
    std::size_t to = 0;
    for (std::size_t from = 0; from < decoded.size(); ++from) {
        if (decoded[from] == u'\r' && from + 1 < decoded.size() && decoded[from + 1] == u'\n') continue;
        decoded[to++] = decoded[from] == u'\r' ? u'\n' : decoded[from];
    }
    decoded.resize(to);
    return decoded.empty() || decoded.ends_with(u'\n') ? std::string_view() : std::string_view("\n");
}

}  // namespace quendavir::cli
