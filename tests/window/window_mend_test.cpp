// SPDX-License-Identifier: GPL-3.0-or-later
// Failures are told to the user and lose nothing; a long search can be
// cancelled, and closing the window stops it.
#include "test_support.h"
#include "window_test_main.h"
#include "window_test_support.h"

#include <QProgressDialog>

#include <sys/stat.h>

#include <fstream>

namespace quendavir::testing {

// Each test drives the main window through WindowUnderTest: it pastes text into the upper box,
// sets the password and mode, and starts a conversion with go() or a mouse click. It then checks
// the reported messages, the two boxes, the password and which controls are enabled. The failure
// cases are a key store that cannot be opened, text or a password the code page refuses, an empty
// password, and a key container that is a named pipe. Encoding kEndlessText keeps the window busy,
// so the cancel, close and stale-note cases can act on a running search.
class WindowMendTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void failedConnectionIsReported();
    void refusedTextIsReported_data();
    void refusedTextIsReported();
    void cancelLeavesWindowUsable();
    void closingStopsSearch();
    void emptyPasswordEncodesOnlyAfterAWarning();
    void errorPositionCountsWhatTheUserSees_data();
    void errorPositionCountsWhatTheUserSees();
    void staleWrongPasswordNoteIsCleared();
    void containerThatIsNoFileIsReportedAndWindowComesBack();
};

namespace {

// A text encoded in some 50 pieces, each a search of about a second: it runs
// until it is stopped.
const QString kEndlessText(50000, u'a');

}  // namespace

// A row that switched the code page leaves the next its own.
void WindowMendTest::cleanup() {
    // QtTest calls cleanup after every row, so a row that changed the system code page cannot
    // alter the "code page 1252" messages that later rows expect.
    SetSystemCodePage(1252);
}

void WindowMendTest::failedConnectionIsReported() {
    TempDir folder;
    // XDG_DATA_HOME is pointed at a regular file, so no key store folder can exist under it and
    // opening the store has to fail.
    const auto notAFolder = folder.path() / "not-a-folder";
    std::ofstream(notAFolder) << "x";
    ScopedEnv home("XDG_DATA_HOME", notAFolder.string());

    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, "keep me");
    WindowUnderTest::paste(w.txtDec, "previous result");
    w.txtPass->setText("pw");
    // go(1) runs one conversion that ends in one message, which is read back as messages[0].
    QVERIFY(w.go(1));
    QVERIFY2(w.messages[0].contains("key store could not be opened"), qPrintable(w.messages[0]));
    QVERIFY2(w.messages[0].contains("Error during CryptAcquireContext"), qPrintable(w.messages[0]));
    // Nothing is lost: the lower box keeps its previous result, and the upper box and the password
    // stay as typed.
    QCOMPARE(WindowUnderTest::raw(w.txtDec), QString("previous result"));
    QCOMPARE(WindowUnderTest::raw(w.txtEnc), QString("keep me"));
    QCOMPARE(w.txtPass->text(), QString("pw"));
}

void WindowMendTest::refusedTextIsReported_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("too short to decode") << 1 << "ENCRY"
                                         << "pw"
                                         << "too short";
    // The text is 10 characters. Dropping the CR, LF and tab leaves "ENCRYPT", which is 7
    // characters, and the message names that count.
    QTest::newRow("too short once line breaks are dropped") << 1 << "ENC\r\nRY\tPT"
                                                            << "pw"
                                                            << "it has 7 characters";
    QTest::newRow("character outside the code page") << 0 << QString("Omega \u03A9") << "pw"
                                                     << "cannot be written in code page 1252";
    QTest::newRow("password outside the code page") << 0 << "text" << QString("\u0416") << "The password holds";
    QTest::newRow("header outside the code page") << 1 << QString("ENCRYPT\u0416abc") << "pw"
                                                  << "cannot be written in code page 1252";
}

void WindowMendTest::refusedTextIsReported() {
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, password);
    QFETCH(QString, message);
    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, text);
    WindowUnderTest::paste(w.txtDec, "previous result");
    w.txtPass->setText(password);
    w.chooseMode(mode);
    // The later check compares against what the box held after pasting, not against the row's
    // string, so only a change made by the conversion fails it.
    const QString typed = WindowUnderTest::raw(w.txtEnc);
    // Where another code page holds the text, the report offers it: No.
    QVERIFY(w.go(1, 60000, QMessageBox::No));
    QVERIFY2(w.messages[0].contains(message), qPrintable(w.messages[0]));
    QCOMPARE(WindowUnderTest::raw(w.txtDec), QString("previous result"));
    QCOMPARE(WindowUnderTest::raw(w.txtEnc), typed);
    QCOMPARE(w.txtPass->text(), password);
    QVERIFY(w.cmdGo->isEnabled());
}

void WindowMendTest::cancelLeavesWindowUsable() {
    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, kEndlessText);
    WindowUnderTest::paste(w.txtDec, "before");
    w.txtPass->setText("pw");
    // MessageBoxCloser records the text of each message box it closes; the list is expected to
    // stay empty, because a cancel reports nothing.
    MessageBoxCloser closer;
    QSignalSpy finished(&w.window, &window::frmOsn::conversionFinished);
    QTest::mouseClick(w.cmdGo, Qt::LeftButton);
    QVERIFY(w.window.busy());

    // Nothing starts a second conversion, and nothing typed meanwhile is taken.
    QVERIFY(!w.cmdGo->isEnabled());
    QVERIFY(!w.Frame1->isEnabled());
    w.txtEnc->setFocus();
    // Keys typed, a second click and a direct cmdGo_Click call during the search must all be
    // ignored. The upper box stays unchanged, and only one conversionFinished arrives later.
    QTest::keyClicks(w.txtEnc, "zz");
    QCOMPARE(WindowUnderTest::raw(w.txtEnc), kEndlessText);
    QTest::mouseClick(w.cmdGo, Qt::LeftButton);
    w.window.cmdGo_Click();

    QProgressDialog* progress = nullptr;
    QTRY_VERIFY((progress = w.window.findChild<QProgressDialog*>("progress")) && progress->isVisible());
    // Waiting for a value above zero ensures the label holds a progress report before its parts
    // are checked.
    QTRY_VERIFY(progress->value() > 0);
    const QString label = progress->labelText();
    for (const char* part : {"Piece 1 of 53: ", "counters tried", "Chance of success: ", "Expected time left: "})
        QVERIFY2(label.contains(part), qPrintable(label));
    QVERIFY(finished.isEmpty());

    auto* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(finished.wait(10000));
    // Exactly one signal shows that the ignored click and call started no second conversion.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(closer.texts, QStringList());

    QVERIFY(!w.window.busy());
    QCOMPARE(WindowUnderTest::raw(w.txtDec), QString("before"));
    QCOMPARE(WindowUnderTest::raw(w.txtEnc), kEndlessText);
    QVERIFY(w.cmdGo->isEnabled());
    QVERIFY(!w.txtEnc->isReadOnly());
    // QTRY_VERIFY is used because the dialog may be removed only after control returns to the
    // event loop.
    QTRY_VERIFY(!w.window.findChild<QProgressDialog*>("progress"));

    WindowUnderTest::paste(w.txtEnc, "short");
    QVERIFY(w.go());
    const QString encoded = WindowUnderTest::raw(w.txtDec);
    // After the cancel, the window works again. "short" encodes to 13 characters: an 8-character
    // header plus its 5 characters.
    QVERIFY2(encoded.startsWith("ENCRYP") && encoded.size() == 13, qPrintable(encoded));
}

void WindowMendTest::closingStopsSearch() {
    MessageBoxCloser closer;
    auto w = std::make_unique<WindowUnderTest>();
    WindowUnderTest::paste(w->txtEnc, kEndlessText);
    w->txtPass->setText("pw");
    QTest::mouseClick(w->cmdGo, Qt::LeftButton);
    QVERIFY(w->window.busy());
    // The search is still busy after 100 ms, so the close below is what stops it.
    QTest::qWait(100);
    QVERIFY(w->window.busy());
    w->window.close();
    QTRY_VERIFY(!w->window.busy());
    // Closing leaves the lower box empty and shows no message.
    QCOMPARE(WindowUnderTest::raw(w->txtDec), QString());
    QCOMPARE(closer.texts, QStringList());
    // The window is destroyed only after its search has stopped.
    w.reset();
}

void WindowMendTest::emptyPasswordEncodesOnlyAfterAWarning() {
    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, "open to anyone");
    WindowUnderTest::paste(w.txtDec, "before");
    // Enter takes the default answer, which is No: nothing is encoded.
    QTimer::singleShot(100, &w.window, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box && box->objectName() == "emptyPasswordQuestion");
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        QVERIFY2(box->text().contains("Anyone can decode"), qPrintable(box->text()));
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::mouseClick(w.cmdGo, Qt::LeftButton);
    // The question must be gone, with no conversion started.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(!w.window.busy());
    QCOMPARE(WindowUnderTest::raw(w.txtDec), QString("before"));

    // go(1) answers the question with Yes, and the one message it then expects is the
    // empty-password warning.
    QVERIFY(w.go(1));  // Yes: encoded after all
    QVERIFY2(w.messages[0].contains("The password is empty"), qPrintable(w.messages[0]));
    QVERIFY(WindowUnderTest::raw(w.txtDec).startsWith("ENCRYPT"));
    // Decoding asks nothing: old texts under an empty password still open.
    const QString encoded = WindowUnderTest::raw(w.txtDec);
    WindowUnderTest::paste(w.txtEnc, encoded);
    w.chooseMode(1);
    // go(0) expects no message: decoding under an empty password asks nothing.
    QVERIFY(w.go(0));
    QCOMPARE(WindowUnderTest::raw(w.txtDec), QString("open to anyone"));
}

void WindowMendTest::errorPositionCountsWhatTheUserSees_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("where");
    // Each line break is one character in the box, CR LF to the cipher.
    QTest::newRow("encode") << 0 << QString("a\nb\n\u0100") << "(U+0100) at position 5,";
    // "ENCRYPT:" fills positions 1–8, a is 9, the line break is 10 and U+0100 is 11.
    QTest::newRow("decode") << 1 << QString("ENCRYPT:a\n\u0100") << "(U+0100) at position 11,";
    // é (allowed in 1252) is 1, the two line breaks are 2 and 3, and U+0100 is 4.
    QTest::newRow("empty lines") << 0 << QString("\u00E9\n\n\u0100") << "(U+0100) at position 4,";
    // A text encoded in pieces is checked whole before any search: the
    // position is in the box's text, not in the part that holds it.
    QTest::newRow("pieces") << 0 << QString(1499, 'a') + QString("\u0416") + QString(500, 'b')
                            << "(U+0416) at position 1500,";
    // Each line is 20 characters plus a line break, 21 in all. 80 lines make 1680, so U+0416 is at
    // 1681.
    QTest::newRow("pieces, lines") << 0 << QString("a line of the letter\n").repeated(80) + QString("\u0416")
                                   << "(U+0416) at position 1681,";
}

void WindowMendTest::errorPositionCountsWhatTheUserSees() {
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, where);
    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, text);
    w.txtPass->setText("pw");
    w.chooseMode(mode);
    QVERIFY(w.go(1, 60000, QMessageBox::No));
    QVERIFY2(w.messages[0].contains(where), qPrintable(w.messages[0]));
}

void WindowMendTest::staleWrongPasswordNoteIsCleared() {
    WindowUnderTest w;
    // Under "pw" this input brings up the note in lblHint, which the later steps expect to be
    // cleared.
    WindowUnderTest::paste(w.txtEnc, "ENCRYPT:\u0001\u0002\u0003abc");
    w.txtPass->setText("pw");
    w.chooseMode(1);
    QVERIFY(w.go());
    QVERIFY(w.lblHint->isVisible());

    // A failed encode leaves the lower box, but the note no longer stands over it.
    WindowUnderTest::paste(w.txtEnc, QString("Omega \u03A9"));
    w.chooseMode(0);
    QVERIFY(w.go(1));
    QVERIFY(!w.lblHint->isVisible());

    // Nor after a cancelled one.
    w.chooseMode(1);
    WindowUnderTest::paste(w.txtEnc, "ENCRYPT:\u0001\u0002\u0003abc");
    QVERIFY(w.go());
    QVERIFY(w.lblHint->isVisible());
    w.chooseMode(0);
    WindowUnderTest::paste(w.txtEnc, kEndlessText);
    QSignalSpy finished(&w.window, &window::frmOsn::conversionFinished);
    QTest::mouseClick(w.cmdGo, Qt::LeftButton);
    // The note is hidden as soon as the new conversion starts, before the cancel.
    QVERIFY(!w.lblHint->isVisible());
    QProgressDialog* progress = nullptr;
    QTRY_VERIFY((progress = w.window.findChild<QProgressDialog*>("progress")) && progress->isVisible());
    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    QVERIFY(finished.wait(10000));
    QVERIFY(!w.lblHint->isVisible());
}

// A named pipe where the key container goes once hung the conversion, so
// Cancel and closing could not bring the window back.
void WindowMendTest::containerThatIsNoFileIsReportedAndWindowComesBack() {
    TempDir home;
    std::filesystem::create_directories(home.path() / "quendavir" / "keys");
    // mkfifo returns 0 once the named pipe stands at the key container's path.
    QCOMPARE(::mkfifo((home.path() / "quendavir" / "keys" / "Quendavir").c_str(), 0600), 0);
    ScopedEnv xdg("XDG_DATA_HOME", home.path().string());
    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, "ENCRYPT:abc");
    w.txtPass->setText("pw");
    w.chooseMode(1);
    // The 10-second limit requires the conversion to come back with a report rather than wait on
    // the pipe.
    QVERIFY(w.go(1, 10000));
    QVERIFY2(w.messages[0].contains("something other than a regular file"), qPrintable(w.messages[0]));
    // The button and the upper box are usable again once the report is given.
    QVERIFY(w.cmdGo->isEnabled());
    QVERIFY(!w.txtEnc->isReadOnly());
}

}  // namespace quendavir::testing

QUENDAVIR_WINDOW_TEST_MAIN(quendavir::testing::WindowMendTest)

#include "window_mend_test.moc"
