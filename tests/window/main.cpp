// Runs every test class of the window in one QApplication, with the key store
// in a temporary XDG_DATA_HOME.
#include <QApplication>
#include <QTest>

#include "test_support.h"
#include "window_tests.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    quendavir::testing::TempKeyStore keyStore;
    quendavir::SetSystemCodePage(1252);

    int failed = 0;
    {
        quendavir::testing::WindowStateTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    {
        quendavir::testing::WindowConversionTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    {
        quendavir::testing::WindowCharacterTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    {
        quendavir::testing::WindowMendTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    {
        quendavir::testing::CommandLineTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
