// SPDX-License-Identifier: GPL-3.0-or-later
// The window as it opens, its layout, and the controls that need no provider.
#include "window_test_main.h"

#include <QScreen>
#include <QStyle>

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
    void passwordBox();
};

void WindowStateTest::windowFrame() {
    WindowUnderTest w;
    const double dpiX = w.window.screen()->logicalDotsPerInchX();
    const double dpiY = w.window.screen()->logicalDotsPerInchY();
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
    QTest::newRow("txtPass") << "txtPass" << QRect(330, 3975, 3645, 375) << "Key";
    QTest::newRow("cmdGo") << "cmdGo" << QRect(360, 4620, 3645, 375) << "Decode this text";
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
    const double dpiX = w.window.screen()->logicalDotsPerInchX();
    const double dpiY = w.window.screen()->logicalDotsPerInchY();
    const auto px = [](int t, double dpi) { return qRound(t * dpi / 1440); };
    const QRect expected(QPoint(px(twips.left(), dpiX), px(twips.top(), dpiY)),
                         QPoint(px(twips.left() + twips.width(), dpiX) - 1, px(twips.top() + twips.height(), dpiY) - 1));
    QCOMPARE(control->geometry(), expected);
    QCOMPARE(control->toolTip(), toolTip);
}

void WindowStateTest::tabOrder() {
    WindowUnderTest w;
    QStringList order;
    QWidget* current = w.txtEnc;
    for (int i = 0; i < 6; ++i) {
        order << current->objectName();
        do current = current->nextInFocusChain();
        while (current->focusPolicy() == Qt::NoFocus || current->objectName().isEmpty());
    }
    QCOMPARE(order, QStringList({"txtEnc", "txtDec", "txtPass", "cmdGo", "Option1_0", "Option1_1"}));
}

void WindowStateTest::switchingModes_data() {
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("caption");
    QTest::newRow("as it opens") << QList<int>{} << "&Encode";
    QTest::newRow("Decode") << QList<int>{1} << "&Decode";
    QTest::newRow("Decode, Encode") << QList<int>{1, 0} << "&Encode";
    QTest::newRow("Decode twice") << QList<int>{1, 1} << "&Decode";
    QTest::newRow("Encode while encoding") << QList<int>{0} << "&Encode";
    QTest::newRow("back and forth") << QList<int>{1, 0, 1} << "&Decode";
}

void WindowStateTest::switchingModes() {
    QFETCH(QList<int>, clicks);
    QFETCH(QString, caption);
    WindowUnderTest w;
    for (int index : clicks) {
        w.chooseMode(index);
        QVERIFY(w.Option1[index]->isChecked());
        QCOMPARE(w.window.intMode(), std::int16_t(index));
        QCOMPARE(w.cmdGo->toolTip(), QString("Decode this text"));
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
    QTest::keyClick(&w.window, Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(w.Option1[1]->isChecked());
    QCOMPARE(w.cmdGo->text(), QString("&Decode"));
    QCOMPARE(w.window.intMode(), std::int16_t{1});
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

}  // namespace quendavir::testing

QUENDAVIR_WINDOW_TEST_MAIN(quendavir::testing::WindowStateTest)

#include "window_state_test.moc"
