// SPDX-License-Identifier: GPL-3.0-or-later
// The program's options: --codepage, usage errors, --help, --start-and-quit.
#include "command_line.h"
#include "window_test_main.h"

#include <sys/resource.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace quendavir::testing {

// Qt Test runs each private slot as a test; a slot ending in _data fills the rows for the slot of
// the same name, which reads each row through QFETCH.
class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void unknownCodePageIsUsageError();
    void unknownArgumentIsUsageErrorWithoutDisplay_data();
    void unknownArgumentIsUsageErrorWithoutDisplay();
    void qtOptionsAreNotUnknown();
    void helpNamesFallback();
    void helpAndVersionReportAFailedWrite();
    void startsAndQuits();
    void missingDisplay_data();
    void missingDisplay();
    void noDisplayIsToldInOwnWords_data();
    void noDisplayIsToldInOwnWords();
    void aWriteOverTheFileSizeLimitDoesNotEndIt();
};

namespace {

// Every usage error about --codepage must list each of these numbers; parse and
// unknownCodePageIsUsageError check them one by one.
const QStringList kSupported = {"874", "1250", "1251", "1252", "1253", "1254", "1255", "1256", "1257", "1258"};

// These are the exit code and both output streams of one run, decoded as UTF-8.
struct Run {
    int exitCode;
    QString out;
    QString err;
};

// runProgram starts the built program and waits up to 30 seconds; qFatal aborts the whole test
// binary on a hang rather than reading output from a program that is still running.
Run runProgram(const QStringList& arguments) {
    QProcess process;
    process.start(QUENDAVIR_APP_PATH, arguments);
    if (!process.waitForFinished(30000)) qFatal("the program did not finish");
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

// codePage 0 means no --codepage was taken; `others` are the arguments left for Qt, in their
// order.
void CommandLineTest::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("codePage");  // 0: none given
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<bool>("usageError");
    QTest::newRow("none") << QStringList{} << 0 << QStringList{} << false;
    QTest::newRow("separate value") << QStringList{"--codepage", "1251"} << 1251 << QStringList{} << false;
    QTest::newRow("joined value") << QStringList{"--codepage=874"} << 874 << QStringList{} << false;
    // Qt's options go through into `others` unchanged while --codepage and its value are taken
    // out.
    QTest::newRow("Qt's options left alone") << QStringList{"-platform", "offscreen", "--codepage", "1258"} << 1258
                                             << QStringList{"-platform", "offscreen"} << false;
    // 437 parses as a number but is not supported, so it fails just as malformed or missing values
    // do.
    QTest::newRow("unknown number") << QStringList{"--codepage", "437"} << 0 << QStringList{} << true;
    QTest::newRow("not a number") << QStringList{"--codepage", "12x"} << 0 << QStringList{} << true;
    QTest::newRow("no number") << QStringList{"--codepage"} << 0 << QStringList{} << true;
    QTest::newRow("empty joined") << QStringList{"--codepage="} << 0 << QStringList{} << true;
}

// ParseCommandLine either returns or throws UsageError. A row that expects an error fails on
// QVERIFY(!usageError) when nothing is thrown, and a row that does not expect one fails in the
// catch.
void CommandLineTest::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(int, codePage);
    QFETCH(QStringList, others);
    QFETCH(bool, usageError);
    std::vector<std::string> args;
    for (const QString& a : arguments) args.push_back(a.toStdString());
    try {
        const app::CommandLine line = app::ParseCommandLine(args);
        QVERIFY(!usageError);
        QCOMPARE(line.codePage.value_or(0), codePage);
        QStringList rest;
        for (const auto& o : line.others) rest << QString::fromStdString(o);
        QCOMPARE(rest, others);
    } catch (const app::UsageError& error) {
        QVERIFY2(usageError, error.what());
        // The message must name every supported code page whatever the error was, the missing and
        // empty values included.
        for (const QString& n : kSupported) QVERIFY2(QString(error.what()).contains(n), error.what());
    }
}

// End to end, a bad code page ends with exit code 2, nothing on standard output, and a message
// naming both the rejected number and the supported ones.
void CommandLineTest::unknownCodePageIsUsageError() {
    const Run run = runProgram({"--codepage", "437"});
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains("437"), qPrintable(run.err));
    for (const QString& n : kSupported) QVERIFY2(run.err.contains(n), qPrintable(run.err));
}

// Unknown arguments cover a bare option, an operand, an option that follows a Qt option and its
// value, and a value given with = to a flag that takes none.
void CommandLineTest::unknownArgumentIsUsageErrorWithoutDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("unknown");
    QTest::newRow("option") << QStringList{"--bogus"} << "--bogus";
    QTest::newRow("operand") << QStringList{"file.txt"} << "file.txt";
    QTest::newRow("after a Qt option") << QStringList{"-style", "fusion", "-x"} << "-x";
    QTest::newRow("value on a flag") << QStringList{"--reverse=yes"} << "--reverse=yes";
}

// No display at all: the usage error comes before Qt would give up on one.
void CommandLineTest::unknownArgumentIsUsageErrorWithoutDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, unknown);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these three variables removed no display can be found, yet the exit must be normal with
    // code 2. The arguments are therefore checked before anything needs a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    process.setProcessEnvironment(environment);
    process.start(QUENDAVIR_APP_PATH, arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // The message quotes the unknown argument exactly and points to --help.
    QVERIFY2(err.contains("unknown argument \"" + unknown + "\""), qPrintable(err));
    QVERIFY2(err.contains("--help"), qPrintable(err));
}

// Single-dash and double-dash forms, a joined value and separate values all count as Qt options.
// FirstUnknownArgument must find nothing here, since ":1" and "offscreen" are values of the
// options before them.
void CommandLineTest::qtOptionsAreNotUnknown() {
    const std::vector<std::string> qt = {"-platform", "offscreen", "--style=fusion", "-reverse", "--display", ":1"};
    QVERIFY(!app::FirstUnknownArgument(qt));
}

// simplified() collapses the help's line wrapping and indents, so a checked phrase may span lines.
void CommandLineTest::helpNamesFallback() {
    const Run run = runProgram({"--help"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("--codepage N"), qPrintable(run.out));
    QVERIFY2(run.out.simplified().contains("Japanese, Chinese and Korean locales fall back to 1252"),
             qPrintable(run.out));
    QVERIFY2(run.out.simplified().contains("the key has 40 bits"), qPrintable(run.out));
    QVERIFY2(run.out.contains("README"), qPrintable(run.out));
}

// Standard output that is full (/dev/full) or closed: exit status 3 and the
// reason, as the tool does, never a silent 0.
void CommandLineTest::helpAndVersionReportAFailedWrite() {
    // Each option runs twice: once with standard output sent to /dev/full, where writes fail, and
    // once with it closed. The sh -c script receives the program path as $0 and the option as $1.
    for (const char* option : {"--help", "--version"}) {
        for (const char* shell : {"exec \"$0\" \"$1\" > /dev/full", "exec \"$0\" \"$1\" >&-"}) {
            QProcess process;
            process.start("/bin/sh", {"-c", shell, QUENDAVIR_APP_PATH, option});
            QVERIFY(process.waitForFinished(30000));
            const QString err = QString::fromUtf8(process.readAllStandardError());
            QCOMPARE(process.exitCode(), 3);
            QVERIFY2(err.contains("cannot write to standard output: "), qPrintable(err));
        }
    }
}

// The window opens on the offscreen platform, and the program ends by itself.
void CommandLineTest::startsAndQuits() {
    // The offscreen platform needs no display, so this runs anywhere; standard error is shown if
    // the exit code is not 0.
    const Run run = runProgram({"-platform", "offscreen", "--start-and-quit", "--codepage", "1251"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
}

// The three string columns are what the environment lookup returns for QT_QPA_PLATFORM, DISPLAY
// and WAYLAND_DISPLAY; the "nothing" row shows that an empty value counts as unset.
void CommandLineTest::missingDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("missing");
    QTest::newRow("nothing") << QStringList{} << ""
                             << ""
                             << "" << true;
    QTest::newRow("X display") << QStringList{} << ""
                               << ":0"
                               << "" << false;
    QTest::newRow("Wayland socket") << QStringList{} << ""
                                    << ""
                                    << "wayland-0" << false;
    // xcb needs an X display, and a Wayland socket does not stand in for one.
    QTest::newRow("xcb without X display") << QStringList{} << "xcb"
                                           << ""
                                           << "wayland-0" << true;
    // Settings after the colon still leave the platform xcb, which here has its X display.
    QTest::newRow("xcb with settings, X display") << QStringList{} << "xcb:nodesktopsettings"
                                                  << ":1"
                                                  << "" << false;
    // A display named on the command line is enough even when DISPLAY is unset.
    QTest::newRow("-display names one") << QStringList{"-display", ":3"} << "xcb"
                                        << ""
                                        << "" << false;
    QTest::newRow("--display=") << QStringList{"--display=:3"} << ""
                                << ""
                                << "" << false;
    QTest::newRow("offscreen in the environment") << QStringList{} << "offscreen"
                                                  << ""
                                                  << "" << false;
    QTest::newRow("-platform offscreen") << QStringList{"-platform", "offscreen"} << ""
                                         << ""
                                         << "" << false;
    // -platform=xcb on the command line wins over offscreen in the environment, so the missing X
    // display counts.
    QTest::newRow("-platform=xcb over offscreen") << QStringList{"-platform=xcb"} << "offscreen"
                                                  << ""
                                                  << "" << true;
    // "-display" here is the value of -style, so it names no display.
    QTest::newRow("-style's value is no display") << QStringList{"-style", "-display"} << ""
                                                  << ""
                                                  << "" << true;
}

void CommandLineTest::missingDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(bool, missing);
    std::vector<std::string> others;
    for (const QString& a : arguments) others.push_back(a.toStdString());
    // They are static so the lambda, which captures nothing, can still read them; each row assigns
    // them anew before the call.
    static QByteArray values[3];
    values[0] = platform.toUtf8();
    values[1] = display.toUtf8();
    values[2] = wayland.toUtf8();
    // MissingDisplay returns a non-empty explanation when no display can be reached. Names other
    // than the three get nullptr, as getenv gives for an unset variable.
    const std::string said = app::MissingDisplay(others, [](const char* name) -> const char* {
        const std::string_view n = name;
        if (n == "QT_QPA_PLATFORM") return values[0].constData();
        if (n == "DISPLAY") return values[1].constData();
        if (n == "WAYLAND_DISPLAY") return values[2].constData();
        return nullptr;
    });
    QCOMPARE(!said.empty(), missing);
}

// `says` is a phrase the one-line message must contain for that platform setting.
void CommandLineTest::noDisplayIsToldInOwnWords_data() {
    QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM; empty: unset
    QTest::addColumn<QString>("says");
    QTest::newRow("no platform chosen") << ""
                                        << "neither DISPLAY nor WAYLAND_DISPLAY is set";
    QTest::newRow("xcb") << "xcb"
                         << "DISPLAY is not set";
}

// Without a display the program says so itself and ends as a start-up
// failure, where Qt would abort with its own words; --help and --version
// need no display.
void CommandLineTest::noDisplayIsToldInOwnWords() {
    QFETCH(QString, platform);
    QFETCH(QString, says);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    if (!platform.isEmpty()) environment.insert("QT_QPA_PLATFORM", platform);
    QTemporaryDir home;
    // XDG_DATA_HOME is pointed at a temporary folder for these runs.
    environment.insert("XDG_DATA_HOME", home.path());
    const auto run = [&environment](const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QUENDAVIR_APP_PATH, arguments);
        if (!process.waitForFinished(30000)) qFatal("the program did not finish");
        // A crash is reported as -1 so it can never match an expected exit code.
        return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
    };
    const Run window = run({});
    // Exit code 3 marks a start-up failure. The single line must begin with the program's path and
    // carry none of Qt's qt.qpa logging.
    QCOMPARE(window.exitCode, 3);
    QVERIFY2(window.err.startsWith(QString(QUENDAVIR_APP_PATH) + ": cannot open the window without a display: "),
             qPrintable(window.err));
    QVERIFY2(window.err.contains(says), qPrintable(window.err));
    QVERIFY2(!window.err.contains("qt.qpa"), qPrintable(window.err));
    // Exactly one newline means the reason is given as one line and nothing else is written.
    QCOMPARE(window.err.count('\n'), 1);
    // In the same display-less environment, --help and --version succeed and write only to
    // standard output.
    for (const char* option : {"--help", "--version"}) {
        const Run shown = run({option});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY(shown.err.isEmpty());
        QVERIFY(shown.out.contains("quendavir"));
    }
}

// Under ulimit -f 0 a write to a file fails; the signal that comes with it
// must not end the program. Without XDG_RUNTIME_DIR Qt writes a warning to
// standard error, a file here, at start.
void CommandLineTest::aWriteOverTheFileSizeLimitDoesNotEndIt() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Standard error goes to a file below, so the warning Qt writes at start is a file write that
    // meets the zero size limit.
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("XDG_DATA_HOME", folder.path());
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(folder.filePath("err"));
    // The modifier runs in the child before the program starts, so the zero file size limit binds
    // only the program. Under that limit a write past it raises SIGXFSZ, whose default action ends
    // the process.
    process.setChildProcessModifier([] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
    });
    process.start(QUENDAVIR_APP_PATH, {"-platform", "offscreen", "--start-and-quit"});
    QVERIFY(process.waitForFinished(30000));
    // A normal exit with code 0 shows that the signal neither killed the program nor turned into a
    // failure.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

}  // namespace quendavir::testing

QUENDAVIR_WINDOW_TEST_MAIN(quendavir::testing::CommandLineTest)

#include "command_line_test.moc"
