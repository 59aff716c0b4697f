// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: options, code page, then the window and its event loop.
#include <quendavir/crypt.h>
#include <quendavir/window/frm_osn.h>
#include <quendavir/window/language.h>

#include <QApplication>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command_line.h"

namespace {

// Every word the program says before the window opens goes to standard
// error through here, prefixed with the program's name, as the tool does.
void tell(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
}

constexpr int kUsageExit = 2;

int usageError(const char* program, const std::string& message) {
    tell(program, message + "\nTry '" + program + " --help' for more information.");
    return kUsageExit;
}

// As the tool does: a help or version text that could not be written
// (standard output closed, a full disk, /dev/full) is an error, exit status 3,
// and so is a window that cannot be opened.
constexpr int kStartExit = 3;

int writeToStandardOutput(const char* program, const std::string& text) {
    errno = 0;
    const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (written) return 0;
    tell(program, std::string("cannot write to standard output: ") + std::strerror(errno != 0 ? errno : EIO));
    return kStartExit;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace quendavir;
    ProtectProcessMemory();
    // A write past the file-size limit (ulimit -f), the key container's or a
    // cache's, fails with EFBIG and is told like any failed write, instead of
    // the signal ending the window without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    const char* program = argc > 0 ? argv[0] : "quendavir";

    // Our options are read before QApplication exists, so that --help and a
    // wrong --codepage work without a display.
    app::CommandLine line;
    try {
        line = app::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const app::UsageError& error) {
        return usageError(program, error.what());
    }
    if (line.help) return writeToStandardOutput(program, app::HelpText(program));
    if (line.version) return writeToStandardOutput(program, std::string("quendavir ") + QUENDAVIR_VERSION + "\n");
    // Before QApplication, which ends the program without a display.
    if (const auto unknown = app::FirstUnknownArgument(line.others))
        return usageError(program, "unknown argument \"" + *unknown + "\"");
    // Qt would abort with its own message and status 134 where its platform
    // finds no display; told here in our words, as a start-up failure.
    if (const std::string missing =
            app::MissingDisplay(line.others, [](const char* name) -> const char* { return std::getenv(name); });
        !missing.empty()) {
        tell(program, "cannot open the window without a display: " + missing + ". Start it in a desktop session.");
        return kStartExit;
    }
    SetSystemCodePage(line.codePage.value_or(CodePage::numberForEnvironment()));

    QApplication application(argc, argv);
    QApplication::setApplicationName("quendavir");
    QApplication::setApplicationVersion(QUENDAVIR_VERSION);
    QGuiApplication::setDesktopFileName("quendavir");

    // QApplication has taken its own options out; anything left is unknown.
    std::vector<std::string> rest;
    for (const QString& argument : QApplication::arguments().mid(1)) rest.push_back(argument.toStdString());
    if (const auto left = app::ParseCommandLine(rest).others; !left.empty())
        return usageError(program, "unknown argument \"" + left.front() + "\"");

    // The user's language, as the desktop sets it (LANGUAGE=de quendavir
    // for another), before the window takes its words and its direction.
    const window::Language language(QLocale::system());

    int status = 0;
    {
        window::frmOsn window;
        window.show();
        // Queued behind the events that show the window, so it quits once they ran.
        if (line.startAndQuit) QTimer::singleShot(0, &application, &QApplication::quit);
        status = QApplication::exec();
    }
    if (window::frmOsn::conversionLeftRunning()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
