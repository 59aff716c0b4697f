// SPDX-License-Identifier: GPL-3.0-or-later
#include "crlf.h"

namespace quendavir::cli {
namespace {

// An LF not already preceded by CR.
bool needsCr(std::u16string_view text, std::size_t i) {
    return text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r');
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

}  // namespace quendavir::cli
