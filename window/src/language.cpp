// SPDX-License-Identifier: GPL-3.0-or-later
#include <quendavir/window/language.h>

#include <quendavir/front/translate.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quendavir::window {

Language::Language(const QLocale& locale, const QString& folder)
    : ours_(std::make_unique<QTranslator>()),
      qts_(std::make_unique<QTranslator>()),
      before_(QGuiApplication::layoutDirection()) {
    // A catalogue with no word translated yet is none: English words are
    // not laid out right to left.
    if (!ours_->load(locale, "quendavir", "_", folder) || ours_->isEmpty()) {
        ours_.reset();
        qts_.reset();
        return;
    }
    QCoreApplication::installTranslator(ours_.get());
    // Qt's words in the language of ours, not the next one the locale
    // lists: a window in one language, whatever else is installed.
    const QLocale chosen(ours_->language());
    if (qts_->load(chosen, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qts_.get());
    else
        qts_.reset();
    // The PO files carry no contexts, so every word is under the empty one.
    // A word the catalogue lacks comes back as it went in: then the front
    // keeps its English, as it does for an empty translation.
    front::SetTranslator([](const char* english) {
        const QString source = QString::fromUtf8(english);
        const QString translated = QCoreApplication::translate("", english);
        return translated == source ? std::string() : translated.toStdString();
    });
    // Mirrored only where the words are the right-to-left language's own:
    // English words under an Arabic locale without a catalogue stay as they
    // are laid out for.
    direction_ = chosen.textDirection();
    QGuiApplication::setLayoutDirection(direction_);
}

Language::~Language() {
    if (!ours_) return;
    front::SetTranslator({});
    if (qts_) QCoreApplication::removeTranslator(qts_.get());
    QCoreApplication::removeTranslator(ours_.get());
    QGuiApplication::setLayoutDirection(before_);
}

QString Language::name() const {
    return ours_ ? ours_->language() : QString();
}

bool Language::qtSpeaksIt() const {
    return qts_ != nullptr;
}

}  // namespace quendavir::window
