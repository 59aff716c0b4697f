// SPDX-License-Identifier: GPL-3.0-or-later
// Every character an encoded text can hold survives the lower box, copy,
// paste into the upper box, and decoding.
#include "test_support.h"
#include "window_test_main.h"
#include "window_test_support.h"

#include <quendavir/legacy.h>
#include <QClipboard>

#include <set>

namespace quendavir::testing {

class WindowCharacterTest : public QObject {
    Q_OBJECT
private slots:
    void everyCharacterSurvivesCopyAndPaste();
    void copyKeepsLineBreaksAndSpaces();
};

namespace {

bool isForbidden(unsigned byte) {
    return byte == 0x00 || byte == 0x09 || byte == 0x0A || byte == 0x0D;
}

bool isPrintableAscii(unsigned byte) {
    return byte >= 0x20 && byte < 0x7F;
}

void copyAll(QPlainTextEdit* box) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
}

}  // namespace

void WindowCharacterTest::everyCharacterSurvivesCopyAndPaste() {
    const CodePage& page = CodePage::byNumber(1252);
    const std::u16string password = u"every character";

    // The key stream of counter 0: the cipher text of NUL bytes.
    std::u16string keyStreamText;
    {
        Connected connected;
        keyStreamText = EncryptDecrypt(std::u16string(2048, page.toChar(0)), password + u"0", true);
    }

    // A cipher text that holds each of the 252 allowed characters (and some
    // repeats), and the plain ASCII data that enciphers to it.
    std::set<unsigned> missing;
    for (unsigned b = 0; b < 256; ++b) {
        if (!isForbidden(b)) missing.insert(b);
    }
    QCOMPARE(missing.size(), std::size_t{252});
    std::u16string cipher;
    std::u16string data;
    for (std::size_t i = 0; !missing.empty(); ++i) {
        QVERIFY(i < keyStreamText.size());
        const unsigned k = *page.toByte(keyStreamText[i]);
        unsigned chosen = 256;
        for (unsigned b : missing) {
            if (isPrintableAscii(b ^ k)) {
                chosen = b;
                break;
            }
        }
        if (chosen != 256) {
            missing.erase(chosen);
        } else {
            // Nothing missing fits this key byte: any allowed filler does.
            for (unsigned b = 0x20; b < 0x7F; ++b) {
                if (!isForbidden(b ^ k)) {
                    chosen = b ^ k;
                    break;
                }
            }
        }
        cipher += page.toChar(static_cast<std::uint8_t>(chosen));
        data += page.toChar(static_cast<std::uint8_t>(chosen ^ k));
    }
    const QString encoded = "ENCRYPT:" + Q(cipher);

    WindowUnderTest w;
    WindowUnderTest::paste(w.txtEnc, Q(data));
    w.txtPass->setText(Q(password));
    QVERIFY(w.go());
    QCOMPARE(WindowUnderTest::raw(w.txtDec), encoded);

    copyAll(w.txtDec);
    QCOMPARE(QGuiApplication::clipboard()->text(), encoded);

    w.txtEnc->setFocus();
    QTest::keyClick(w.txtEnc, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.txtEnc, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(WindowUnderTest::raw(w.txtEnc), encoded);

    w.chooseMode(1);
    QVERIFY(w.go());
    QCOMPARE(WindowUnderTest::raw(w.txtDec), Q(data));
    QVERIFY(!w.lblHint->isVisible());
}

void WindowCharacterTest::copyKeepsLineBreaksAndSpaces() {
    WindowUnderTest w;
    WindowUnderTest::paste(w.txtDec, QString("one\u00A0two\r\nthree\rfour\u00AD"));
    copyAll(w.txtDec);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("one\u00A0two\nthree\nfour\u00AD"));
}

}  // namespace quendavir::testing

QUENDAVIR_WINDOW_TEST_MAIN(quendavir::testing::WindowCharacterTest)

#include "window_character_test.moc"
