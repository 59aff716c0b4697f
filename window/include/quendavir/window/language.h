// SPDX-License-Identifier: GPL-3.0-or-later
// The language the window speaks: the program's catalogue (made from
// po/<lang>.po at build time and built into the program) and Qt's own (the
// words Qt itself shows: a text box's context menu, a dialog's buttons), and
// the direction the window is laid out in, right to left for Hebrew and
// Arabic. Installed before the window is made, whose words are taken once.
#pragma once

#include <QLocale>
#include <QString>

#include <memory>

class QTranslator;

namespace quendavir::window {

// Where the program's catalogues are built in: quendavir_<lang>.qm.
inline constexpr const char* kCatalogueFolder = ":/i18n";

class Language {
public:
    // Installs the catalogues for the first of `locale`'s languages that has
    // one, as QLocale::system() orders them (on Unix from LANGUAGE, LC_ALL,
    // LC_MESSAGES, LANG), and sets the front's translator and the
    // application's layout direction. Without a catalogue the words stay
    // English, laid out left to right.
    explicit Language(const QLocale& locale, const QString& folder = kCatalogueFolder);
    // Takes the catalogues out again: English, left to right.
    ~Language();
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

    // The language of the catalogue in use ("de", "pt_BR"); empty for none.
    QString name() const;
    // Whether Qt's own words are in that language too; Qt has no catalogue
    // for every language (none for Greek, Lithuanian, Vietnamese, Thai).
    bool qtSpeaksIt() const;
    Qt::LayoutDirection direction() const { return direction_; }

private:
    std::unique_ptr<QTranslator> ours_;
    std::unique_ptr<QTranslator> qts_;
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
    Qt::LayoutDirection before_;
};

}  // namespace quendavir::window
