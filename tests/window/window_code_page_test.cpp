// SPDX-License-Identifier: GPL-3.0-or-later
// The code page while the window runs: the control shows the one in use and
// sets the one the next conversion uses, and a text the code page refuses,
// but another holds whole, brings the offer to switch to that one.
#include <quendavir/crypt.h>
#include <quendavir/front/words.h>

#include "test_support.h"
#include "window_test_main.h"
#include "window_test_support.h"

namespace quendavir::testing {

class WindowCodePageTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void showsTheCodePageInUse();
    void chosenCodePageEncodesAndDecodes_data();
    void chosenCodePageEncodesAndDecodes();
    void offerToSwitch_data();
    void offerToSwitch();
};

namespace {

const QString kPassword = "code page";
const QString kEarlierResult = "an earlier result";

// The encoded text the library makes of `text` under code page `number`.
QString LibraryEncoding(const QString& text, int number) {
    const int before = SystemCodePage().number();
    SetSystemCodePage(number);
    const ProviderContext context;
    const std::vector<std::u16string> pieces = EncryptPieces(context, text.toStdU16String(), kPassword.toStdU16String());
    SetSystemCodePage(before);
    return Q(JoinPieces(pieces, u"\n"));
}

// The bytes a text stands for under code page `number`; throws for a
// character the code page lacks.
std::string Bytes(const QString& text, int number) {
    return CodePage::byNumber(number).encode(text.toStdU16String());
}

// Moves through the list with the arrow keys, as a user does, until it
// shows `number`.
bool ChooseWithKeys(QComboBox* box, int number) {
    box->setFocus();
    for (int step = 0; step < box->count() && box->currentData().toInt() != number; ++step) {
        const int at = box->findData(number);
        QTest::keyClick(box, at < box->currentIndex() ? Qt::Key_Up : Qt::Key_Down);
    }
    return box->currentData().toInt() == number;
}

// The code page's name as the list shows it, "1251 Cyrillic".
QString Named(int number) {
    return QString::fromStdString(front::CodePageName(number));
}

// Answers the question that comes up with a key (Return takes the default
// answer, Escape the escape answer), keeping what the box was.
struct KeyAnswer : QObject {
    QString text;
    QString objectName;
    bool yesIsDefault = false;
    bool noIsEscape = false;
    int questions = 0;

    explicit KeyAnswer(Qt::Key key) {
        connect(&timer, &QTimer::timeout, this, [this, key] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++questions;
                text = box->text();
                objectName = box->objectName();
                yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
                noIsEscape = box->escapeButton() == box->button(QMessageBox::No);
                QTest::keyClick(box, key);
            }
        });
        timer.start(20);
    }
    QTimer timer;
};

}  // namespace

void WindowCodePageTest::cleanup() {
    SetSystemCodePage(1252);
}

void WindowCodePageTest::showsTheCodePageInUse() {
    SetSystemCodePage(1253);
    WindowUnderTest w;
    QStringList listed;
    for (int i = 0; i < w.cboCodePage->count(); ++i) listed << w.cboCodePage->itemText(i);
    QStringList supported;
    for (int number : CodePage::supported()) supported << Named(number);
    QCOMPARE(listed, supported);
    // The name is what a screen reader reads; the closed box shows the
    // number alone, and takes the room of a number, not of a name.
    QCOMPARE(w.cboCodePage->currentText(), QString("1253 Greek"));
    QCOMPARE(w.cboCodePage->currentData().toInt(), 1253);
    QVERIFY(w.cboCodePage->width() < w.cboCodePage->fontMetrics().horizontalAdvance(Named(1253)));
    QVERIFY(!w.cboCodePage->toolTip().isEmpty());
    QCOMPARE(w.cboCodePage->toolTip(), w.cboCodePage->accessibleDescription());
    QVERIFY(w.cboCodePage->isEnabled());
}

void WindowCodePageTest::chosenCodePageEncodesAndDecodes_data() {
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cyrillic, 1251") << 1251 << QString("Привет, мир! Съешь же ещё этих булок.");
    QTest::newRow("Greek, 1253") << 1253 << QString("Καλημέρα κόσμε");
    QTest::newRow("Polish, 1250") << 1250 << QString("Zażółć gęślą jaźń");
}

// A text that 1252 refuses encodes, once its code page is chosen in the
// control, to the very encoded text the library makes under that code page,
// and decodes back to itself.
void WindowCodePageTest::chosenCodePageEncodesAndDecodes() {
    QFETCH(int, codePage);
    QFETCH(QString, text);
    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, text);
    w.txtPass->setText(kPassword);
    QVERIFY(w.go(1, 60000, QMessageBox::No));  // refused under 1252; the offer declined
    QCOMPARE(w.cboCodePage->currentText(), Named(1252));

    QVERIFY(ChooseWithKeys(w.cboCodePage, codePage));
    QCOMPARE(SystemCodePage().number(), codePage);
    QVERIFY(w.go());
    const QString encoded = WindowUnderTest::raw(w.txtDec);
    QCOMPARE(Bytes(encoded, codePage), Bytes(LibraryEncoding(text, codePage), codePage));

    WindowUnderTest::paste(w.txtEnc, encoded);
    w.chooseMode(1);
    QVERIFY(w.go());
    QCOMPARE(WindowUnderTest::raw(w.txtDec), text);
}

void WindowCodePageTest::offerToSwitch_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("yes");
    QTest::newRow("encoding, Yes") << 0 << true;
    QTest::newRow("encoding, No") << 0 << false;
    QTest::newRow("decoding, Yes") << 1 << true;
    QTest::newRow("decoding, No") << 1 << false;
}

// A Cyrillic text under 1252, or a text encoded under 1251 decoded under
// 1252: the window offers 1251 (Yes the default, Escape No). Yes shows 1251
// in the control and converts the same text again under it; No leaves the
// code page and the boxes as they were.
void WindowCodePageTest::offerToSwitch() {
    QFETCH(int, mode);
    QFETCH(bool, yes);
    const QString plain = "Привет, мир";
    const QString upper = mode == 0 ? plain : LibraryEncoding(plain, 1251);
    WindowUnderTest w;
    w.chooseMode(mode);
    WindowUnderTest::paste(w.txtEnc, upper);
    WindowUnderTest::paste(w.txtDec, kEarlierResult);
    w.txtPass->setText(kPassword);

    KeyAnswer answer(yes ? Qt::Key_Return : Qt::Key_Escape);
    QSignalSpy finished(&w.window, &window::frmOsn::conversionFinished);
    QTest::mouseClick(w.cmdGo, Qt::LeftButton);
    QVERIFY(finished.count() > 0 || finished.wait(60000));
    QCOMPARE(finished.count(), 1);
    answer.timer.stop();

    QCOMPARE(answer.questions, 1);
    QCOMPARE(answer.objectName, QString("codePageQuestion"));
    QVERIFY(answer.yesIsDefault);
    QVERIFY(answer.noIsEscape);
    QVERIFY2(answer.text.contains(
                 QString("Switch to code page 1251 and %1 the text again?").arg(mode == 0 ? "encode" : "decode")),
             qPrintable(answer.text));
    QCOMPARE(WindowUnderTest::raw(w.txtEnc), upper);
    QCOMPARE(w.window.intMode(), std::int16_t(mode));
    if (yes) {
        QCOMPARE(w.cboCodePage->currentText(), Named(1251));
        QCOMPARE(SystemCodePage().number(), 1251);
        const QString result = WindowUnderTest::raw(w.txtDec);
        if (mode == 0)
            QCOMPARE(Bytes(result, 1251), Bytes(LibraryEncoding(plain, 1251), 1251));
        else
            QCOMPARE(result, plain);
    } else {
        QCOMPARE(w.cboCodePage->currentText(), Named(1252));
        QCOMPARE(SystemCodePage().number(), 1252);
        QCOMPARE(WindowUnderTest::raw(w.txtDec), kEarlierResult);
    }
}

}  // namespace quendavir::testing

QUENDAVIR_WINDOW_TEST_MAIN(quendavir::testing::WindowCodePageTest)

#include "window_code_page_test.moc"
