// SPDX-License-Identifier: GPL-3.0-or-later
// Driving the window from tests: its controls by name, typing and pasting as
// a user does, pressing Go and waiting for the end, closing message boxes.
#pragma once

#include <quendavir/window/frm_osn.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <fstream>
#include <string>

namespace quendavir::testing {

// How this test program ran again in a child (RunOnScreen).
struct ChildRun {
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString output;  // standard output and error together
};

// Runs this test program again, its test functions `functions`, on the
// offscreen platform with the screens of `screens` (the platform's JSON
// configuration) and `environment` added to this one's: Qt reads the screen
// and QT_FONT_DPI or QT_SCALE_FACTOR once, when an application starts.
inline ChildRun RunOnScreen(const std::string& screens, const QProcessEnvironment& environment,
                            const QStringList& functions) {
    ChildRun run;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        run.output = "no temporary folder for the screen's configuration";
        return run;
    }
    const QString config = folder.filePath("screen.json");
    std::ofstream(config.toStdString()) << screens;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    childEnvironment.insert(environment);
    QProcess child;
    child.setProcessEnvironment(childEnvironment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), functions);
    run.finished = child.waitForFinished(120000);
    run.exitStatus = child.exitStatus();
    run.exitCode = child.exitCode();
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}

// Closes every message box that comes up while it lives, keeping its text: a
// question is answered with `answer` (Yes by default, as a user who goes on),
// any other box is accepted.
class MessageBoxCloser : public QObject {
public:
    explicit MessageBoxCloser(QMessageBox::StandardButton answer = QMessageBox::Yes) {
        connect(&timer_, &QTimer::timeout, this, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                if (QAbstractButton* button = box->button(answer))
                    button->click();
                else
                    box->accept();
            }
        });
        timer_.start(20);
    }
    QStringList texts;

private:
    QTimer timer_;
};

// The window and its controls, found by object name.
struct WindowUnderTest {
    window::frmOsn window;
    QPlainTextEdit* txtEnc = child<QPlainTextEdit>("txtEnc");
    QPlainTextEdit* txtDec = child<QPlainTextEdit>("txtDec");
    QLineEdit* txtPass = child<QLineEdit>("txtPass");
    QPushButton* cmdGo = child<QPushButton>("cmdGo");
    QGroupBox* Frame1 = child<QGroupBox>("Frame1");
    QRadioButton* Option1[2] = {child<QRadioButton>("Option1_0"), child<QRadioButton>("Option1_1")};
    QLabel* lblHint = child<QLabel>("lblHint");
    QComboBox* cboCodePage = child<QComboBox>("cboCodePage");

    WindowUnderTest() { window.show(); }

    template <typename T>
    T* child(const char* name) {
        T* found = window.findChild<T*>(name);
        if (!found) qFatal("the window has no %s", name);
        return found;
    }

    void chooseMode(int index) { QTest::mouseClick(Option1[index], Qt::LeftButton); }

    // Puts text into a box the way a user pastes it.
    static void paste(QWidget* box, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }

    // Presses Go and waits until the press has ended. Message boxes that come
    // up meanwhile are closed and kept in `messages`; true when the press
    // ended with exactly the messages expected (none, by default).
    bool go(int expectedMessages = 0, int timeoutMs = 60000, QMessageBox::StandardButton answer = QMessageBox::Yes);
    QStringList messages;

    // The exact characters of a box, line breaks as U+2029.
    static QString raw(const QPlainTextEdit* box) { return box->document()->toRawText(); }
};

inline QString Q(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

// A text as a box shows it: CR LF, and a lone CR or LF, as one line break.
inline QString AsShown(const std::u16string& text) {
    QString shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        shown += (text[i] == u'\r' || text[i] == u'\n') ? QChar(QChar::ParagraphSeparator) : QChar(text[i]);
    }
    return shown;
}

inline bool WindowUnderTest::go(int expectedMessages, int timeoutMs, QMessageBox::StandardButton answer) {
    MessageBoxCloser closer(answer);
    QSignalSpy finished(&window, &window::frmOsn::conversionFinished);
    QTest::mouseClick(cmdGo, Qt::LeftButton);
    const bool ended = finished.count() > 0 || finished.wait(timeoutMs);
    messages = closer.texts;
    if (messages.size() != expectedMessages) qWarning("message boxes: %s", qPrintable(messages.join(" | ")));
    return ended && messages.size() == expectedMessages;
}

}  // namespace quendavir::testing
