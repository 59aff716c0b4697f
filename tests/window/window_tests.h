// The window's test classes; main.cpp runs them one after another.
#pragma once

#include <QObject>

namespace quendavir::testing {

class WindowStateTest : public QObject {
    Q_OBJECT
private slots:
    void startState();
    void windowFrame();
    // QtTest calls layout_data() first and runs layout() once for each row it adds.
    void layout_data();
    void layout();
    void textBoxes();
    void tabOrder();
    // QtTest runs switchingModes() once for each row this supplies.
    void switchingModes_data();
    void switchingModes();
    void accessKeys();
    void passwordBox();
};

class WindowConversionTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls cleanup() after each test function of this class, whether the test passed or
    // failed.
    void cleanup();
    void encodingEmptyBoxGivesHeader();
    void goTwiceGivesSameText();
    void typedLineBreaksAreEncipheredAsCrLf();
    // Supplies the rows that encode() runs once each.
    void encode_data();
    void encode();
    // Supplies the rows that decode() runs once each.
    void decode_data();
    void decode();
    // Supplies the rows that codePages() runs once each.
    void codePages_data();
    void codePages();
    void wrappedEncodedTextDecodes();
    void wrongPasswordHint();
};

class WindowCharacterTest : public QObject {
    Q_OBJECT
private slots:
    void everyCharacterSurvivesCopyAndPaste();
    void copyKeepsLineBreaksAndSpaces();
};

class WindowMendTest : public QObject {
    Q_OBJECT
private slots:
    void failedConnectionIsReported();
    // Supplies the rows that refusedTextIsReported() runs once each.
    void refusedTextIsReported_data();
    void refusedTextIsReported();
    void cancelLeavesWindowUsable();
    void closingStopsSearch();
};

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    // Supplies the rows that parse() runs once each.
    void parse_data();
    void parse();
    void unknownCodePageIsUsageError();
    void helpNamesFallback();
};

}  // namespace quendavir::testing
