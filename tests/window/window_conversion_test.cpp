// SPDX-License-Identifier: GPL-3.0-or-later
// Go through the widgets: encoding, decoding, line breaks, code pages and the
// wrong-password hint, against the known-answer vectors.
#include <quendavir/legacy.h>
#include <QElapsedTimer>

#include "test_support.h"
#include "window_test_main.h"
#include "window_test_support.h"

namespace quendavir::testing {

// Every test function builds its own WindowUnderTest, and cleanup sets the system code page back
// to 1252 after each one, because the vector rows set it per row before the window is made.
class WindowConversionTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void encodingEmptyBoxGivesHeader();
    void goTwiceGivesSameText();
    void typedLineBreaksAreEncipheredAsCrLf();
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void codePages_data();
    void codePages();
    void wrappedEncodedTextDecodes();
    void wrongPasswordHint();
    void longTextEncodesInPiecesAndDecodesBack();
};

namespace {

// Walks the text and skips each CR LF pair as one step, so it reports only a CR or LF standing
// alone: "a\r\nb" gives false, while "a\rb", "a\n" and a CR at the very end give true.
bool hasLoneLineBreak(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        } else if (text[i] == u'\r' || text[i] == u'\n') {
            return true;
        }
    }
    return false;
}

// An empty value clears whichever edit kind the box is; any other value goes in through paste, the
// way a user would put it there.
void setBox(QWidget* box, const QString& text) {
    if (text.isEmpty()) {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(box)) edit->clear();
        if (auto* line = qobject_cast<QLineEdit*>(box)) line->clear();
    } else {
        WindowUnderTest::paste(box, text);
    }
}

void addVectorColumns() {
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("encoded");
}

// Rows of a vector file; encodable rows only when the upper box could hold
// the data as it stands (it turns a lone CR or LF into CR LF).
void addVectorRows(const std::string& file, bool encodableOnly) {
    // Counts the rows from 1 so that a failing row is named by file and place, as in
    // "envelope.jsonl:3", even when rows are skipped.
    int line = 0;
    for (const auto& vector : LoadVectors(file)) {
        ++line;
        const std::u16string data = Text(vector, "data");
        if (encodableOnly && hasLoneLineBreak(data)) continue;
        // A row without a codepage key runs under 1252, the same code page that cleanup restores.
        const int codePage = vector.contains("codepage") ? vector.at("codepage").get<int>() : 1252;
        QTest::addRow("%s:%d", file.c_str(), line)
            << codePage << Q(data) << Q(Text(vector, "password")) << Q(Text(vector, "encoded"));
    }
}

void encodeThroughWindow() {
    QFETCH(int, codePage);
    QFETCH(QString, data);
    QFETCH(QString, password);
    QFETCH(QString, encoded);
    SetSystemCodePage(codePage);
    WindowUnderTest w;
    setBox(w.txtEnc, data);
    setBox(w.txtPass, password);
    QVERIFY(w.go(password.isEmpty() ? 1 : 0));  // an empty password is warned about first
    QCOMPARE(WindowUnderTest::raw(w.txtDec), encoded);
    // The upper box must still hold the data as the window shows it, so the comparison goes
    // through AsShown and not the raw data.
    QCOMPARE(WindowUnderTest::raw(w.txtEnc), AsShown(data.toStdU16String()));
    QVERIFY(!w.lblHint->isVisible());
}

void decodeThroughWindow() {
    QFETCH(int, codePage);
    QFETCH(QString, data);
    QFETCH(QString, password);
    QFETCH(QString, encoded);
    SetSystemCodePage(codePage);
    WindowUnderTest w;
    setBox(w.txtEnc, encoded);
    setBox(w.txtPass, password);
    w.chooseMode(1);
    QVERIFY(w.go());
    QCOMPARE(WindowUnderTest::raw(w.txtDec), AsShown(data.toStdU16String()));
    // The hint shows exactly when the decoded data holds control characters, so rows with clean
    // data must leave it hidden.
    QCOMPARE(w.lblHint->isVisible(), HasControlCharacters(data.toStdU16String()));
}

}  // namespace

void WindowConversionTest::cleanup() {
    SetSystemCodePage(1252);
}

void WindowConversionTest::encodingEmptyBoxGivesHeader() {
    WindowUnderTest w;
    w.txtPass->setText("secret");
    QVERIFY(w.go());
    // An empty upper box still gives the header, which is the whole result here.
    QCOMPARE(WindowUnderTest::raw(w.txtDec), QString("ENCRYPT:"));
}

void WindowConversionTest::goTwiceGivesSameText() {
    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, "Twice the same\r\nover two lines");
    w.txtPass->setText("pw");
    QVERIFY(w.go());
    const QString first = WindowUnderTest::raw(w.txtDec);
    QVERIFY(first.startsWith("ENCRYPT"));
    // "ENCRYPT:" is 8 characters, and 14 + 2 + 14 = 30 for the two lines joined by CR LF: one
    // cipher character for each plain character.
    QCOMPARE(first.size(), 8 + 30);  // the line break is enciphered as CR LF
    QVERIFY(w.go());
    // The same input and password must give the very same text a second time.
    QCOMPARE(WindowUnderTest::raw(w.txtDec), first);
}

void WindowConversionTest::typedLineBreaksAreEncipheredAsCrLf() {
    std::u16string expected;
    {
        Connected connected;
        // The expected text is built from the CR LF form, so both Return (a new block) and
        // Shift+Return must reach the cipher as CR LF.
        expected = EncryptData(u"one\r\ntwo\r\nthree", u"pw");
    }
    WindowUnderTest w;
    w.txtEnc->setFocus();
    QTest::keyClicks(w.txtEnc, "one");
    QTest::keyClick(w.txtEnc, Qt::Key_Return);
    QTest::keyClicks(w.txtEnc, "two");
    QTest::keyClick(w.txtEnc, Qt::Key_Return, Qt::ShiftModifier);  // a line separator, not a new block
    QTest::keyClicks(w.txtEnc, "three");
    QVERIFY(WindowUnderTest::raw(w.txtEnc).contains(QChar::LineSeparator));
    w.txtPass->setText("pw");
    QVERIFY(w.go());
    QCOMPARE(WindowUnderTest::raw(w.txtDec), Q(expected));
}

void WindowConversionTest::encode_data() {
    addVectorColumns();
    // Encoding takes only rows whose data the upper box can hold as it stands; decode_data takes
    // every row.
    addVectorRows("envelope.jsonl", true);
}

void WindowConversionTest::encode() {
    encodeThroughWindow();
}

void WindowConversionTest::decode_data() {
    addVectorColumns();
    addVectorRows("envelope.jsonl", false);
}

void WindowConversionTest::decode() {
    decodeThroughWindow();
}

void WindowConversionTest::codePages_data() {
    addVectorColumns();
    // Each row is encoded first and then decoded, so only encodable rows are used.
    addVectorRows("envelope-codepages.jsonl", true);
}

void WindowConversionTest::codePages() {
    encodeThroughWindow();
    // A failed encode ends the row here, so one fault is reported once and not again by the
    // decode.
    if (QTest::currentTestFailed()) return;
    decodeThroughWindow();
}

void WindowConversionTest::wrappedEncodedTextDecodes() {
    // A multi-line text, its encoded form broken into lines by a mail
    // program, with a TAB and a NUL thrown in.
    const auto vector = LoadVectors("envelope.jsonl").at(2);
    const QString encoded = Q(Text(vector, "encoded"));
    QString wrapped;
    // The encoded text is cut into lines of 16 characters, each ending in CR LF. The TAB, NUL and
    // LF are then put at places in that wrapped text, and decoding must pass over all of them.
    for (qsizetype i = 0; i < encoded.size(); i += 16) wrapped += encoded.mid(i, 16) + "\r\n";
    wrapped.insert(5, u'\t');
    wrapped.insert(30, QChar(u'\0'));
    wrapped.insert(40, u'\n');
    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, wrapped);
    WindowUnderTest::paste(w.txtPass, Q(Text(vector, "password")));
    w.chooseMode(1);
    QVERIFY(w.go());
    QCOMPARE(WindowUnderTest::raw(w.txtDec), AsShown(Text(vector, "data")));
    // The multi-line data comes back with its breaks shown as paragraph separators.
    QVERIFY(WindowUnderTest::raw(w.txtDec).contains(QChar::ParagraphSeparator));
}

void WindowConversionTest::wrongPasswordHint() {
    const auto vector = LoadVectors("envelope.jsonl").at(19);
    const std::u16string password = Text(vector, "password");
    const std::u16string wrongPassword = password + u"x";
    std::u16string wrongResult;
    {
        Connected connected;
        wrongResult = DecryptData(Text(vector, "encoded"), wrongPassword);
    }
    // This checks at run time that row 19 suits the case: the wrong password must yield control
    // characters while the right data holds none.
    QVERIFY2(HasControlCharacters(wrongResult), "the case needs a wrong result with control characters");
    QVERIFY(!HasControlCharacters(Text(vector, "data")));

    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, Q(Text(vector, "encoded")));
    w.chooseMode(1);
    w.txtPass->setText(Q(wrongPassword));
    QVERIFY(w.go());
    // The text is shown all the same, and the hint sits above it, not over it.
    QCOMPARE(WindowUnderTest::raw(w.txtDec), AsShown(wrongResult));
    QVERIFY(w.lblHint->isVisible());
    QVERIFY(w.lblHint->text().contains("password may be wrong"));
    // The text's visible area starts at or below the hint's bottom edge, so the hint covers no
    // decoded text.
    QVERIFY(w.txtDec->viewport()->geometry().top() >= w.lblHint->geometry().bottom());
    // No dialog is opened; the hint is the only warning given.
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    // With the right password the same window decodes cleanly and hides the hint again.
    w.txtPass->setText(Q(password));
    QVERIFY(w.go());
    QCOMPARE(WindowUnderTest::raw(w.txtDec), AsShown(Text(vector, "data")));
    QVERIFY(!w.lblHint->isVisible());
}

void WindowConversionTest::longTextEncodesInPiecesAndDecodesBack() {
    QString text;
    for (int line = 0; text.size() < 3000; ++line)
        text += QString("Line %1 of a long letter, caf\u00e9 at five.\n").arg(line, 3, 10, QChar('0'));
    text.truncate(3000);
    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, text);
    const QString typed = WindowUnderTest::raw(w.txtEnc);
    w.txtPass->setText("pw");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(w.go());
    // The time is only logged and is never checked.
    qInfo("3,000 characters encoded in %.1f s", static_cast<double>(clock.elapsed()) / 1000.0);

    // One piece per part of the text as enciphered (line breaks as CR LF),
    // an empty line between two, each decoding alone to its part.
    const std::u16string data = QString(typed).replace(QChar(0x2029), "\r\n").toStdU16String();
    // The box shows breaks as U+2029, so they are turned back into CR LF to match what is
    // enciphered before the text is split into the expected parts.
    const auto parts = SplitIntoParts(data);
    QVERIFY(parts.size() >= 4);
    // Two U+2029 in a row are the empty line between two pieces.
    const QStringList pieces = WindowUnderTest::raw(w.txtDec).split(QString(2, QChar(0x2029)));
    QCOMPARE(pieces.size(), static_cast<qsizetype>(parts.size()));
    {
        Connected connected;
        for (qsizetype i = 0; i < pieces.size(); ++i)
            QCOMPARE(DecryptData(pieces[i].toStdU16String(), u"pw"), std::u16string(parts[static_cast<std::size_t>(i)]));
    }
    QVERIFY(w.lblHint->isVisible());
    // The hint names the piece count, which must equal the number of parts.
    QVERIFY2(w.lblHint->text().contains(QString("%1 pieces").arg(parts.size())), qPrintable(w.lblHint->text()));
    QVERIFY(w.lblHint->text().contains("decodes alone in the legacy program"));

    // Copied from the lower box and pasted into the upper one, they decode back.
    w.txtDec->setFocus();
    QTest::keyClick(w.txtDec, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.txtDec, Qt::Key_C, Qt::ControlModifier);
    w.txtEnc->setFocus();
    QTest::keyClick(w.txtEnc, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.txtEnc, Qt::Key_V, Qt::ControlModifier);
    w.chooseMode(1);
    QVERIFY(w.go());
    // After copy, paste and decoding, the lower box holds exactly what the upper box held before
    // encoding.
    QCOMPARE(WindowUnderTest::raw(w.txtDec), typed);
    QVERIFY(!w.lblHint->isVisible());
}

}  // namespace quendavir::testing

QUENDAVIR_WINDOW_TEST_MAIN(quendavir::testing::WindowConversionTest)

#include "window_conversion_test.moc"
