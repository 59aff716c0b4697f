// SPDX-License-Identifier: GPL-3.0-or-later
// The window as it opens, its layout, and the controls that need no provider.
#include "window_test_main.h"

#include <QAccessible>
#include <QScreen>
#include <QStyle>

#include <functional>

#include "window_fit.h"

#include "window_test_support.h"

namespace quendavir::testing {

class WindowStateTest : public QObject {
    Q_OBJECT
private slots:
    void windowFrame();
    void layout_data();
    void layout();
    void tabOrder();
    void switchingModes_data();
    void switchingModes();
    void accessKeys();
    void accessibleNames();
    void passwordBox();
    void passwordCutIsTold_data();
    void passwordCutIsTold();
    void accessibilityTreeFollowsTabOrder();
    void fitsSmallScreens_data();
    void fitsSmallScreens();
};

// The layout, drawn in twips for an 8-point font, is drawn at the window's
// font size: the desktop's, or smaller where the screen is too small.
double layoutScale(const QWidget& window) {
    return window.font().pointSizeF() / window::kLayoutPoints;
}

void WindowStateTest::windowFrame() {
    WindowUnderTest w;
    QCOMPARE(w.window.windowTitle(), QString("quendavir"));
    QCOMPARE(w.window.font().pointSizeF(), QApplication::font().pointSizeF());  // this screen is large enough
    const double dpiX = w.window.screen()->logicalDotsPerInchX() * layoutScale(w.window);
    const double dpiY = w.window.screen()->logicalDotsPerInchY() * layoutScale(w.window);
    const QSize client(qRound(6585 * dpiX / 1440), qRound(8820 * dpiY / 1440));
    QCOMPARE(w.window.size(), client);
    QCOMPARE(w.window.minimumSize(), client);
    QCOMPARE(w.window.maximumSize(), client);
    const Qt::WindowFlags flags = w.window.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(w.window.frameGeometry().center(), w.window.screen()->availableGeometry().center());
}

void WindowStateTest::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("txtEnc") << "txtEnc" << QRect(300, 210, 6045, 3465) << "Encode";
    QTest::newRow("txtDec") << "txtDec" << QRect(270, 5190, 6045, 3465) << "Decode";
    QTest::newRow("txtPass") << "txtPass" << QRect(330, 3975, 3645, 375) << "Password";
    QTest::newRow("cmdGo") << "cmdGo" << QRect(360, 4620, 3645, 375) << "Encode this text";
    QTest::newRow("Frame1") << "Frame1" << QRect(5220, 3930, 1125, 1155) << "";
    QTest::newRow("Option1(0)") << "Option1_0" << QRect(120, 330, 915, 195) << "";
    QTest::newRow("Option1(1)") << "Option1_1" << QRect(120, 690, 915, 195) << "";
}

void WindowStateTest::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, toolTip);
    WindowUnderTest w;
    auto* control = w.child<QWidget>(name.toLatin1().constData());
    const double dpiX = w.window.screen()->logicalDotsPerInchX() * layoutScale(w.window);
    const double dpiY = w.window.screen()->logicalDotsPerInchY() * layoutScale(w.window);
    const auto px = [](int t, double dpi) { return qRound(t * dpi / 1440); };
    const QRect expected(QPoint(px(twips.left(), dpiX), px(twips.top(), dpiY)),
                         QPoint(px(twips.left() + twips.width(), dpiX) - 1, px(twips.top() + twips.height(), dpiY) - 1));
    if (name == "Frame1") {
        // The frame grows to the left as far as the options' captions need.
        QCOMPARE(control->geometry().right(), expected.right());
        QCOMPARE(control->geometry().top(), expected.top());
        QCOMPARE(control->geometry().height(), expected.height());
        QVERIFY(control->geometry().left() <= expected.left());
    } else if (name.startsWith("Option1")) {
        // An option is at least as large as the layout says, and as its caption needs.
        QCOMPARE(control->x(), expected.x());
        // Where the layout puts it, about its middle, where it fits there
        // below the frame's caption; a font taller than the layout was made
        // for (Noto Sans, Debian's default where fonts-noto-core is
        // installed) has them shared out evenly inside the frame instead.
        bool bothFit = true;
        for (int index = 0; index < 2; ++index) {
            const QRect at(px(120, dpiX), px(index == 0 ? 330 : 690, dpiY), 1, px(195, dpiY));
            const int taller = std::max(0, w.Option1[index]->sizeHint().height() - at.height());
            const QRect grown = at.adjusted(0, -taller / 2, 0, taller - taller / 2);
            bothFit = bothFit && w.Frame1->contentsRect().contains(grown);
        }
        if (bothFit)
            QCOMPARE(control->geometry().center().y(), expected.center().y());
        else
            QVERIFY(w.Frame1->contentsRect().contains(control->geometry()));
        QVERIFY(control->width() >= std::max(expected.width(), control->sizeHint().width()));
        QVERIFY(control->height() >= std::max(expected.height(), control->sizeHint().height()));
    } else {
        QCOMPARE(control->geometry(), expected);
    }
    QCOMPARE(control->toolTip(), toolTip);
}

void WindowStateTest::tabOrder() {
    WindowUnderTest w;
    QStringList order;
    QWidget* current = w.txtEnc;
    for (int i = 0; i < 8; ++i) {
        order << current->objectName();
        do current = current->nextInFocusChain();
        while (current->focusPolicy() == Qt::NoFocus || current->objectName().isEmpty());
    }
    QCOMPARE(order,
             QStringList({"txtEnc", "txtPass", "cmdGo", "Option1_0", "Option1_1", "cboCodePage", "txtDec", "txtEnc"}));
}

void WindowStateTest::switchingModes_data() {
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("caption");
    QTest::newRow("as it opens") << QList<int>{} << "Encode";
    QTest::newRow("Decode") << QList<int>{1} << "Decode";
    QTest::newRow("Decode, Encode") << QList<int>{1, 0} << "Encode";
    QTest::newRow("Decode twice") << QList<int>{1, 1} << "Decode";
    QTest::newRow("Encode while encoding") << QList<int>{0} << "Encode";
    QTest::newRow("back and forth") << QList<int>{1, 0, 1} << "Decode";
}

void WindowStateTest::switchingModes() {
    QFETCH(QList<int>, clicks);
    QFETCH(QString, caption);
    WindowUnderTest w;
    for (int index : clicks) {
        w.chooseMode(index);
        QVERIFY(w.Option1[index]->isChecked());
        QCOMPARE(w.window.intMode(), std::int16_t(index));
        QCOMPARE(w.cmdGo->toolTip(), QString(index == 0 ? "Encode this text" : "Decode this text"));
        QCOMPARE(w.txtEnc->placeholderText(),
                 QString(index == 0 ? "Type or paste the text to encode" : "Paste the encoded text to decode"));
    }
    // Encode until Decode is chosen; one option checked at a time.
    const int mode = clicks.isEmpty() ? 0 : clicks.back();
    QCOMPARE(w.window.intMode(), std::int16_t(mode));
    QVERIFY(w.Option1[mode]->isChecked());
    QVERIFY(!w.Option1[1 - mode]->isChecked());
    QCOMPARE(w.cmdGo->text(), caption);
}

void WindowStateTest::accessKeys() {
    WindowUnderTest w;
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QSignalSpy pressed(w.cmdGo, &QPushButton::pressed);
    QTest::keyClick(&w.window, Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(w.Option1[1]->isChecked());
    QCOMPARE(w.cmdGo->text(), QString("Decode"));
    QCOMPARE(w.window.intMode(), std::int16_t{1});
    // Each access key has one control: Alt+E chooses Encode at the first press.
    QTest::keyClick(&w.window, Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(w.Option1[0]->isChecked());
    QCOMPARE(w.window.intMode(), std::int16_t{0});
    QCOMPARE(pressed.count(), 0);
    QVERIFY(!w.cmdGo->text().contains('&'));
    // Alt+C reaches the code page through its caption, and chooses nothing.
    QTest::keyClick(&w.window, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(w.cboCodePage->hasFocus());
    QCOMPARE(w.cboCodePage->currentText(), QString("1252 Western European"));
}

// What a screen reader is told, through Qt's accessibility interfaces (the
// AT-SPI bridge passes them on; scripts/test-accessibility reads them there).
void WindowStateTest::accessibleNames() {
    WindowUnderTest w;
    struct Expected {
        QWidget* control;
        QAccessible::Role role;
        QString name;
        QString description;
    };
    const Expected controls[] = {
        {w.txtEnc, QAccessible::EditableText, "Text", "The text to encode, or the encoded text to decode"},
        {w.txtPass, QAccessible::EditableText, "Password", "At most 30 characters. Enter encodes or decodes"},
        {w.cmdGo, QAccessible::Button, "Encode", "Encode this text (Ctrl+Enter)"},
        {w.Option1[0], QAccessible::RadioButton, "Encode", "The button encodes the text"},
        {w.Option1[1], QAccessible::RadioButton, "Decode", "The button decodes the text"},
        {w.cboCodePage, QAccessible::ComboBox, "Code page",
         "The code page the encoded texts are written in; the one they were encoded in decodes them"},
        {w.txtDec, QAccessible::EditableText, "Result", "The encoded or decoded text; copy it from here"},
    };
    for (const Expected& c : controls) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(c.control);
        QVERIFY(face);
        QCOMPARE(face->role(), c.role);
        QCOMPARE(face->text(QAccessible::Description), c.description);
        if (c.role != QAccessible::ComboBox) {
            QCOMPARE(face->text(QAccessible::Name).remove('&'), c.name);
            continue;
        }
        // Qt names a list box by its value where AT-SPI is spoken ("1252 Western European")
        // and by its accessible name elsewhere; a screen reader reads its
        // name from the caption it is labelled by.
        QCOMPARE(c.control->accessibleName(), c.name);
        QCOMPARE(face->text(QAccessible::Value), QString("1252 Western European"));
        const auto labels = face->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.front().first->text(QAccessible::Name).remove('&'), c.name);
    }
    QVERIFY(QAccessible::queryAccessibleInterface(w.txtPass)->state().passwordEdit);
    w.chooseMode(1);
    QCOMPARE(QAccessible::queryAccessibleInterface(w.cmdGo)->text(QAccessible::Description),
             QString("Decode this text (Ctrl+Enter)"));
    QCOMPARE(w.txtPass->placeholderText(), QString("Password"));
    QCOMPARE(w.txtDec->placeholderText(), QString("The result comes here"));
}

void WindowStateTest::passwordBox() {
    WindowUnderTest w;
    QCOMPARE(w.txtPass->echoMode(), QLineEdit::Password);
    QCOMPARE(w.txtPass->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, w.txtPass), int(u'?'));
    const QString typed = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
    w.txtPass->setFocus();
    QTest::keyClicks(w.txtPass, typed + "X");
    QCOMPARE(w.txtPass->text(), typed);
    QCOMPARE(w.txtPass->displayText(), QString(30, u'?'));
}

void WindowStateTest::passwordCutIsTold_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    const QString thirty = "abcdefghijklmnopqrstuvwxyz0123";
    const QString thirtyFive = thirty + "45678";
    QTest::newRow("35 pasted") << "" << thirtyFive << thirty;
    QTest::newRow("10 pasted after 25 typed") << thirty.left(25) << "ABCDEFGHIJ" << thirty.left(25) + "ABCDE";
    QTest::newRow("typed past 30") << thirtyFive << "" << thirty;
    QTest::newRow("30 pasted") << "" << thirty << thirty;
    QTest::newRow("30 typed") << thirty << "" << thirty;
    QTest::newRow("5 pasted after 25 typed") << thirty.left(25) << "ABCDE" << thirty.left(25) + "ABCDE";
}

// A password longer than the box holds is cut to its first 30 characters,
// and the window says so, on screen and to a screen reader.
void WindowStateTest::passwordCutIsTold() {
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    WindowUnderTest w;
    auto* note = w.child<QLabel>("lblPassNote");
    const QString description = w.txtPass->accessibleDescription();
    w.txtPass->setFocus();
    QTest::keyClicks(w.txtPass, typed);
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(w.txtPass, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(w.txtPass->text(), kept);
    const bool cut = typed.size() + pasted.size() > 30;
    QCOMPARE(note->isVisible(), cut);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w.txtPass);
    if (cut) {
        QVERIFY2(note->text().contains("30"), qPrintable(note->text()));
        QVERIFY(face->text(QAccessible::Description).contains(note->text()));
        // On screen, below the box, not over it.
        QVERIFY(note->geometry().top() >= w.txtPass->geometry().bottom());
        // The next edit within the limit takes the note away.
        QTest::keyClick(w.txtPass, Qt::Key_Backspace);
        QVERIFY(!note->isVisible());
    }
    QCOMPARE(face->text(QAccessible::Description), description);
}

// A screen reader meets the controls in the order Tab goes through them.
void WindowStateTest::accessibilityTreeFollowsTabOrder() {
    WindowUnderTest w;
    QStringList tree;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (!child || child->state().invisible) continue;
            const QAccessible::Role role = child->role();
            if (role == QAccessible::EditableText || role == QAccessible::Button || role == QAccessible::RadioButton ||
                role == QAccessible::ComboBox)
                tree << child->object()->objectName();
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(&w.window));
    QCOMPARE(tree, QStringList({"txtEnc", "txtPass", "cmdGo", "Option1_0", "Option1_1", "cboCodePage", "txtDec"}));
}

// The window fits every screen down to 1280 x 720 at 144 dots per inch, with
// room for a title bar, and keeps its proportions.
void WindowStateTest::fitsSmallScreens_data() {
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("points");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("shrinks");
    QTest::newRow("96 dpi, 9 pt, full HD") << 96.0 << 9.0 << QRect(0, 0, 1920, 1050) << false;
    QTest::newRow("96 dpi, 8 pt, 1280 x 720") << 96.0 << 8.0 << QRect(0, 0, 1280, 690) << false;
    QTest::newRow("144 dpi, 10 pt, 1280 x 720") << 144.0 << 10.0 << QRect(0, 0, 1280, 690) << true;
    QTest::newRow("144 dpi, 8 pt, 1280 x 720") << 144.0 << 8.0 << QRect(0, 0, 1280, 720) << true;
    QTest::newRow("144 dpi, 11 pt, 4K") << 144.0 << 11.0 << QRect(0, 0, 3840, 2100) << false;
}

void WindowStateTest::fitsSmallScreens() {
    QFETCH(double, dpi);
    QFETCH(double, points);
    QFETCH(QRect, available);
    QFETCH(bool, shrinks);
    const QSize client(qRound(6585 * dpi / 1440), qRound(8820 * dpi / 1440));
    const window::WindowFit fit = window::FitWindow(points, client, available, dpi);
    const QSizeF drawn = QSizeF(client) * fit.layout;
    QVERIFY2(drawn.height() + dpi / 3 <= available.height(), qPrintable(QString::number(drawn.height())));
    QVERIFY(drawn.width() <= available.width());
    QCOMPARE(fit.font < 1.0, shrinks);
    // Layout and font together: the captions fit their controls at any size.
    QVERIFY(qAbs(fit.layout - points * fit.font / window::kLayoutPoints) < 1e-9);
}

}  // namespace quendavir::testing

QUENDAVIR_WINDOW_TEST_MAIN(quendavir::testing::WindowStateTest)

#include "window_state_test.moc"
