// SPDX-License-Identifier: GPL-3.0-or-later
// The main of each window test executable: one test class in a QApplication,
// with the key store in a temporary XDG_DATA_HOME and code page 1252, so a
// class runs alone and, given function names, runs only those.
#pragma once

#include <QApplication>
#include <QTest>

#include "test_support.h"

namespace quendavir::testing {

template <typename TestClass>
int RunWindowTest(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TempKeyStore keyStore;
    SetSystemCodePage(1252);
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace quendavir::testing

// In place of QTEST_MAIN, which knows nothing of the key store or code page.
#define QUENDAVIR_WINDOW_TEST_MAIN(TestClass)                            \
    int main(int argc, char* argv[]) {                                   \
        return quendavir::testing::RunWindowTest<TestClass>(argc, argv); \
    }
