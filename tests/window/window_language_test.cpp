// SPDX-License-Identifier: GPL-3.0-or-later
// The window in the user's language: the catalogue's words on the controls,
// Qt's own words in the same language, the layout mirrored for a
// right-to-left language, each text box's direction taken from its text, and
// every caption fitting in every language at 96 and 144 dots per inch.
#include <quendavir/front/translate.h>
#include <quendavir/window/language.h>

#include "test_support.h"
#include "window_test_main.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <map>
#include <memory>

namespace quendavir::testing {

class WindowLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void fixtureCatalogue();
    void qtWordsFollow();
    void noCatalogueStaysEnglish_data();
    void noCatalogueStaysEnglish();
    void mirroredRightToLeft();
    void textDirectionFollowsText_data();
    void textDirectionFollowsText();
    void copiedResultKeepsItsOrder();
    void fitsHere();
    void fits_data();
    void fits();
};

namespace {

// The test's own small catalogue, built in under :/fixture.
constexpr const char* kFixture = ":/fixture";

QRect captionRect(const QGroupBox* box) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
}

QString describe(const QRect& r) {
    return QString("%1x%2 at (%3,%4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Each control's place, by object name, in its parent (the window or the
// options' frame).
std::map<QString, QRect> places(const QWidget& window) {
    std::map<QString, QRect> found;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        if (child->objectName().isEmpty() || child->isWindow()) continue;
        found[child->objectName()] = child->geometry();
    }
    return found;
}

// How a box shows its first line: whether it reads right to left (the
// logical start right of the end) and whether it is set against the right
// edge rather than the left.
struct LineSeen {
    bool rightToLeft = false;
    bool atRightEdge = false;
    // Nothing left of where the horizontal scroll bar reaches.
    bool reachable = false;
};

LineSeen firstLine(const QPlainTextEdit* box) {
    const QTextBlock block = box->document()->firstBlock();
    const QTextLine line = block.layout()->lineAt(0);
    const qreal start = line.cursorToX(0);
    const qreal end = line.cursorToX(block.length() - 1);
    const qreal right = std::max(start, end);
    const qreal edge = line.x() + line.width();
    return {start > end, right > edge - 4 && right <= edge + 1, std::min(start, end) >= 0};
}

}  // namespace

void WindowLanguageTest::fixtureCatalogue() {
    {
        const window::Language language(QLocale("he"), kFixture);
        QCOMPARE(language.name(), QString("he"));
        QCOMPARE(language.direction(), Qt::RightToLeft);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        WindowUnderTest w;
        QCOMPARE(w.Frame1->title(), QString("מצב"));
        QCOMPARE(w.Option1[0]->text(), QString("&הצפן"));
        QCOMPARE(w.txtEnc->accessibleName(), QString("טקסט"));
        QCOMPARE(w.window.findChild<QLabel*>("lblCodePage")->text(), QString("&דף קוד"));
        // Left empty: English. Fuzzy: left out of the catalogue, English.
        QCOMPARE(w.Option1[1]->text(), QString("&Decode"));
        QCOMPARE(w.txtPass->accessibleName(), QString("Password"));
        // The access key is the translation's.
        QCOMPARE(w.Option1[0]->shortcut(), QKeySequence(QString("Alt+ה")));
    }
    // Taken out again: English, left to right.
    QCOMPARE(QString::fromStdString(front::Tr("Mode")), QString("Mode"));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

void WindowLanguageTest::qtWordsFollow() {
    // Qt's own words (a text box's context menu, a dialog's buttons) in the
    // catalogue's language, where Debian's qt6-translations-l10n has it.
    const window::Language language(QLocale("he"), kFixture);
    if (!language.qtSpeaksIt()) QSKIP("Qt's Hebrew catalogue (qtbase_he.qm) is not installed");
    QVERIFY(QCoreApplication::translate("QWidgetTextControl", "&Undo") != "&Undo");
    QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != "Cancel");
}

void WindowLanguageTest::noCatalogueStaysEnglish_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("no catalogue") << "fa";
    QTest::newRow("a catalogue without a translated word") << "ar";
}

void WindowLanguageTest::noCatalogueStaysEnglish() {
    // Right-to-left languages, but English words: laid out left to right.
    QFETCH(QString, locale);
    const window::Language language{QLocale(locale), kFixture};
    QVERIFY(language.name().isEmpty());
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    WindowUnderTest w;
    QCOMPARE(w.Frame1->title(), QString("Mode"));
    QVERIFY(w.Frame1->x() > w.txtPass->x());
}

void WindowLanguageTest::mirroredRightToLeft() {
    // The same words both ways, so only the direction differs.
    const window::Language language(QLocale("he"), kFixture);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    std::map<QString, QRect> leftToRight;
    int width = 0;
    {
        WindowUnderTest w;
        leftToRight = places(w.window);
        width = w.window.width();
    }
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    WindowUnderTest w;
    QCOMPARE(w.window.width(), width);
    const std::map<QString, QRect> rightToLeft = places(w.window);
    for (const char* name :
         {"txtEnc", "txtPass", "cmdGo", "Frame1", "lblCodePage", "cboCodePage", "txtDec", "Option1_0", "Option1_1"}) {
        const QRect before = leftToRight.at(name);
        const QRect after = rightToLeft.at(name);
        const QWidget* parent = w.window.findChild<QWidget*>(name)->parentWidget();
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.y(), before.y());
        QVERIFY2(after.x() == parent->width() - before.x() - before.width(),
                 qPrintable(QString("%1: %2, left to right %3").arg(name, describe(after), describe(before))));
    }
    // The options' frame, on the right for English, on the left here.
    QVERIFY(w.Frame1->geometry().right() < w.txtPass->x());
    QVERIFY(w.cboCodePage->geometry().right() < w.cmdGo->x());
    // The option's indicator on its right, where the caption starts.
    QCOMPARE(w.Option1[0]->layoutDirection(), Qt::RightToLeft);
}

void WindowLanguageTest::textDirectionFollowsText_data() {
    QTest::addColumn<bool>("rightToLeftWindow");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rightToLeftText");
    QTest::addColumn<bool>("atRightEdge");
    QTest::newRow("Arabic text, left-to-right window") << false << QString("مرحبا بالعالم") << true << true;
    QTest::newRow("Hebrew text, left-to-right window") << false << QString("שלום עולם") << true << true;
    QTest::newRow("English text, right-to-left window") << true << QString("Hello, world") << false << false;
    QTest::newRow("encoded text, right-to-left window") << true << QString("AbCdEf12+/x9") << false << false;
    QTest::newRow("Hebrew text, right-to-left window") << true << QString("שלום עולם") << true << true;
    QTest::newRow("digits, right-to-left window") << true << QString("12345") << false << true;
    QTest::newRow("Arabic line wider than the box") << false << QString("مرحبا بالعالم ").repeated(60) << true << false;
}

void WindowLanguageTest::textDirectionFollowsText() {
    QFETCH(bool, rightToLeftWindow);
    QFETCH(QString, text);
    QFETCH(bool, rightToLeftText);
    QFETCH(bool, atRightEdge);
    // The window follows the application's direction while it lives.
    QGuiApplication::setLayoutDirection(rightToLeftWindow ? Qt::RightToLeft : Qt::LeftToRight);
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    WindowUnderTest w;
    for (QPlainTextEdit* box : {w.txtEnc, w.txtDec}) {
        box->setPlainText(text);
        QCoreApplication::processEvents();
        const LineSeen seen = firstLine(box);
        QVERIFY2(seen.rightToLeft == rightToLeftText, qPrintable(box->objectName()));
        QVERIFY2(seen.atRightEdge == atRightEdge, qPrintable(box->objectName()));
        QVERIFY2(seen.reachable, qPrintable(box->objectName()));
    }
}

void WindowLanguageTest::copiedResultKeepsItsOrder() {
    // An encoded text copied out of the right-to-left window is the same
    // characters in the same order: it decodes in the left-to-right one.
    QString copied;
    {
        const window::Language language(QLocale("he"), kFixture);
        WindowUnderTest w;
        WindowUnderTest::paste(w.txtEnc, "Hello, world");
        WindowUnderTest::paste(w.txtPass, "secret");
        QVERIFY(w.go());
        const QString result = WindowUnderTest::raw(w.txtDec);
        QVERIFY(!result.isEmpty());
        QGuiApplication::clipboard()->clear();
        w.txtDec->setFocus();
        QTest::keyClick(w.txtDec, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.txtDec, Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, result);
    }
    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, copied);
    WindowUnderTest::paste(w.txtPass, "secret");
    w.chooseMode(1);
    QVERIFY(w.go());
    QCOMPARE(WindowUnderTest::raw(w.txtDec), QString("Hello, world"));
}

void WindowLanguageTest::fitsHere() {
    // The language a fits() case names, English when run alone.
    const QString name = qEnvironmentVariable("QUENDAVIR_TEST_LANGUAGE");
    std::unique_ptr<window::Language> language;
    if (!name.isEmpty()) {
        language = std::make_unique<window::Language>(QLocale(name));
        if (language->name().isEmpty()) QSKIP("no word of this catalogue is translated yet");
        QCOMPARE(language->name(), name);
    }
    WindowUnderTest w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const QRect inside = w.window.rect();
    QList<QWidget*> shown;
    for (QWidget* child : w.window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->isWindow()) shown << child;
    for (QWidget* child : shown) {
        const QString what = child->objectName() + " " + describe(child->geometry());
        QVERIFY2(inside.contains(child->geometry()), qPrintable(what + " leaves the window"));
        for (QWidget* other : shown)
            if (other != child)
                QVERIFY2(!child->geometry().intersects(other->geometry()),
                         qPrintable(what + " overlaps " + other->objectName() + " " + describe(other->geometry())));
    }
    for (QAbstractButton* button : w.window.findChildren<QAbstractButton*>()) {
        const QSize needs = button->sizeHint();
        QVERIFY2(needs.width() <= button->width() && needs.height() <= button->height(),
                 qPrintable(QString("%1 \"%2\" is %3, needs %4x%5")
                                .arg(button->objectName(), button->text(), describe(button->geometry()))
                                .arg(needs.width())
                                .arg(needs.height())));
    }
    for (QLabel* label : w.window.findChildren<QLabel*>()) {
        if (!label->isVisible()) continue;
        // A label that wraps needs its widest word, and the lines that
        // makes.
        QString plain = label->text();
        plain.remove(QRegularExpression("&(?!&)"));
        const QSize needs =
            label->wordWrap()
                ? QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()))
                : label->sizeHint().expandedTo({QFontMetrics(label->font()).boundingRect(plain).width(), 0});
        QVERIFY2(needs.width() <= label->width() && needs.height() <= label->height(),
                 qPrintable(QString("%1 \"%2\" is %3, needs %4x%5")
                                .arg(label->objectName(), label->text(), describe(label->geometry()))
                                .arg(needs.width())
                                .arg(needs.height())));
    }
    // The frame's caption within its frame, and its options inside it.
    const QRect caption = captionRect(w.Frame1);
    QVERIFY2(w.Frame1->rect().contains(caption),
             qPrintable(QString("caption \"%1\" %2 in a frame of %3")
                            .arg(w.Frame1->title(), describe(caption), describe(w.Frame1->rect()))));
    QVERIFY(caption.width() >= QFontMetrics(w.Frame1->font()).horizontalAdvance(w.Frame1->title()));
    for (const QRadioButton* option : w.Option1)
        QVERIFY2(w.Frame1->contentsRect().contains(option->geometry()), qPrintable(option->objectName()));
}

void WindowLanguageTest::fits_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("fontDpi");
    QFile linguas(QUENDAVIR_PO_DIR "/LINGUAS");
    QVERIFY(linguas.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList languages{""};
    for (const QByteArray& line : linguas.readAll().split('\n'))
        if (const QString name = QString::fromUtf8(line).trimmed(); !name.isEmpty() && !name.startsWith('#'))
            languages << name;
    QVERIFY(languages.size() > 1);
    for (const QString& name : languages)
        for (const char* dpi : {"96", "144"})
            QTest::addRow("%s, %s dpi", name.isEmpty() ? "en" : qPrintable(name), dpi) << name << dpi;
}

void WindowLanguageTest::fits() {
    // Qt reads QT_FONT_DPI once, when the application starts: each case
    // runs fitsHere in a child.
    QFETCH(QString, language);
    QFETCH(QString, fontDpi);
    // On a screen large enough for the whole window at that resolution, so
    // that it is not shrunk to fit (window_screen_fit_test sees to that).
    QProcessEnvironment environment;
    environment.insert("QT_FONT_DPI", fontDpi);
    environment.insert("QUENDAVIR_TEST_LANGUAGE", language);
    const ChildRun run =
        RunOnScreen(R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 2560, "height": 1440, "logicalDpi": )" +
                        fontDpi.toStdString() + R"(, "logicalBaseDpi": 96, "dpr": 1}]})",
                    environment, {"fitsHere"});
    QVERIFY(run.finished);
    const QString& output = run.output;
    QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == 0, qPrintable(output));
    if (output.contains("SKIP   :")) QSKIP(qPrintable(language + ": no word of its catalogue is translated yet"));
}

}  // namespace quendavir::testing

QUENDAVIR_WINDOW_TEST_MAIN(quendavir::testing::WindowLanguageTest)

#include "window_language_test.moc"
