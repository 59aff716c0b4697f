// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_breaks.h"

namespace quendavir::window {
namespace {

bool isDocumentBreak(QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

}  // namespace

std::u16string BoxTextToData(const QString& raw) {
    std::u16string data;
    data.reserve(static_cast<std::size_t>(raw.size()));
    for (QChar c : raw) {
        if (isDocumentBreak(c))
            data += u"\r\n";
        else
            data += c.unicode();
    }
    return data;
}

QString DataToBoxText(std::u16string_view data) {
    QString text;
    text.reserve(static_cast<qsizetype>(data.size()));
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char16_t c = data[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < data.size() && data[i + 1] == u'\n') ++i;
            text += QChar::ParagraphSeparator;
        } else {
            text += QChar(c);
        }
    }
    return text;
}

QString RawTextToClipboard(QString raw) {
    for (QChar& c : raw) {
        if (isDocumentBreak(c)) c = u'\n';
    }
    return raw;
}

}  // namespace quendavir::window
