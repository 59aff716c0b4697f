// SPDX-License-Identifier: GPL-3.0-or-later
// The window from the keyboard alone: the keys that press the button, Escape
// on a running search, and the offer to encode as pieces after a single
// search failed.
#include <QProgressDialog>

#include "window_test_main.h"
#include "window_test_support.h"

namespace quendavir::testing {

class WindowKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void keysPressTheButton_data();
    void keysPressTheButton();
    void escapeCancelsASearch_data();
    void escapeCancelsASearch();
    void failedSingleSearchOffersPieces();
};

namespace {

// A window, active, with a text and a password typed.
struct ActiveWindow : WindowUnderTest {
    ActiveWindow(const QString& text, const QString& password) {
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) qFatal("the window did not become active");
        paste(txtEnc, text);
        txtPass->setText(password);
    }
};

// A letter long enough to take seconds as pieces.
QString longLetter(int characters) {
    QString text;
    for (int line = 0; text.size() < characters; ++line) text += QString("Line %1 of a long letter.\n").arg(line);
    text.truncate(characters);
    return text;
}

}  // namespace

void WindowKeyboardTest::keysPressTheButton_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter in the password box") << "txtPass" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter in the password box") << "txtPass" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Enter on the button") << "cmdGo" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+Enter in the upper box") << "txtEnc" << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Enter in the lower box") << "txtDec" << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Enter on an option") << "Option1_1" << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Enter on the code page") << "cboCodePage" << int(Qt::Key_Return) << int(Qt::ControlModifier);
}

void WindowKeyboardTest::keysPressTheButton() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ActiveWindow w("Pressed from the keyboard", "keyboard");
    auto* target = w.child<QWidget>(focus.toLatin1().constData());
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QSignalSpy finished(&w.window, &window::frmOsn::conversionFinished);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(finished.count() > 0 || finished.wait(30000));
    QCOMPARE(WindowUnderTest::raw(w.txtDec).size(), 8 + 25);  // encoded: a header and the text's characters
    QCOMPARE(WindowUnderTest::raw(w.txtEnc), QString("Pressed from the keyboard"));  // no line break typed
}

void WindowKeyboardTest::escapeCancelsASearch_data() {
    QTest::addColumn<bool>("inDialog");
    QTest::newRow("in the window, before the dialog") << false;
    QTest::newRow("in the progress dialog") << true;
}

void WindowKeyboardTest::escapeCancelsASearch() {
    QFETCH(bool, inDialog);
    ActiveWindow w(longLetter(40000), "escape");
    QSignalSpy finished(&w.window, &window::frmOsn::conversionFinished);
    w.txtPass->setFocus();
    QTest::keyClick(w.txtPass, Qt::Key_Return);
    QVERIFY(w.window.busy());
    // The code page, as the mode, takes no choice while a conversion runs.
    QVERIFY(!w.cboCodePage->isEnabled());
    QVERIFY(!w.Frame1->isEnabled());
    QWidget* target = &w.window;
    if (inDialog) {
        QProgressDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = w.window.findChild<QProgressDialog*>("progress")) && dialog->isVisible(),
                                 5000);
        QCOMPARE(dialog->windowTitle(), QString("quendavir"));
        target = dialog;
    }
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(finished.count() > 0 || finished.wait(5000));
    QVERIFY(!w.window.busy());
    QVERIFY(w.cboCodePage->isEnabled());
    QVERIFY(w.txtDec->document()->isEmpty());  // cancelled: the lower box stays as it was
}

// A text that one encoded text holds with a chance of about 50 %, under a
// password whose single search fails (offer-0 passes, offer-1 fails): the window
// asks once, Yes being the default, and encodes it as pieces.
void WindowKeyboardTest::failedSingleSearchOffersPieces() {
    QString text = QString("Long letter line. ").repeated(80).left(1192);
    ActiveWindow w(text, "offer-1");
    QStringList dialogTexts;
    QString question;
    QTimer answer;
    // Reads the progress dialog's note while the search runs, then takes the
    // question's default answer with Enter.
    connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = w.window.findChild<QProgressDialog*>("progress"); dialog && dialog->isVisible())
            dialogTexts << dialog->labelText();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            question = box->text();
            QCOMPARE(box->objectName(), QString("piecesQuestion"));
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
            QCOMPARE(box->windowTitle(), QString("quendavir"));
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    answer.start(200);
    QSignalSpy finished(&w.window, &window::frmOsn::conversionFinished);
    QTest::keyClick(w.txtPass, Qt::Key_Return);
    QVERIFY(finished.wait(300000));
    answer.stop();
    QVERIFY2(question.contains("Encode the text as pieces?"), qPrintable(question));
    QVERIFY(!dialogTexts.isEmpty());
    QVERIFY2(dialogTexts.first().contains("may not fit one encoded text"), qPrintable(dialogTexts.first()));
    const QStringList pieces = WindowUnderTest::raw(w.txtDec).split(QString(2, QChar(0x2029)));
    QCOMPARE(pieces.size(), 2);
    QVERIFY(w.lblHint->text().contains("2 pieces"));
}

}  // namespace quendavir::testing

QUENDAVIR_WINDOW_TEST_MAIN(quendavir::testing::WindowKeyboardTest)

#include "window_keyboard_test.moc"
