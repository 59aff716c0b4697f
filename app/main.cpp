// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: options, code page, then the window and its event loop.
#include <quendavir/crypt.h>
#include <quendavir/window/frm_osn.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"

namespace {

constexpr int kUsageExit = 2;

int usageError(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program, message.c_str(), program);
    return kUsageExit;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace quendavir;
    ProtectProcessMemory();
    const char* program = argc > 0 ? argv[0] : "quendavir";

    // Our options are read before QApplication exists, so that --help and a
    // wrong --codepage work without a display.
    app::CommandLine line;
    try {
        line = app::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const app::UsageError& error) {
        return usageError(program, error.what());
    }
    if (line.help) {
        std::fputs(app::HelpText(program).c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("quendavir %s\n", QUENDAVIR_VERSION);
        return 0;
    }
    // Before QApplication, which ends the program without a display.
    if (const auto unknown = app::FirstUnknownArgument(line.others))
        return usageError(program, "unknown argument \"" + *unknown + "\"");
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
