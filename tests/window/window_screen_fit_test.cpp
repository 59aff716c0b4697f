// SPDX-License-Identifier: GPL-3.0-or-later
// The window, its code page control and its progress dialog on a small
// screen at the scales and font resolutions a desktop may set. Qt reads QT_SCALE_FACTOR and
// QT_FONT_DPI once, when the application starts, so each case runs this
// program again as a child on a virtual 1,280 x 720 screen, where
// optionsOnThisScreen and progressOnThisScreen check what they see.
#include "test_support.h"
#include "window_test_main.h"
#include "window_test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <cstdlib>

namespace quendavir::testing {

class WindowScreenFitTest : public QObject {
    Q_OBJECT
private slots:
    void optionsOnThisScreen();
    void codePageOnThisScreen();
    void progressOnThisScreen();
    void fitsSmallScreen_data();
    void fitsSmallScreen();
};

namespace {

QString describe(const QRect& r) {
    return QString("%1x%2 at (%3,%4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QRect globalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Where the group box draws its caption and where its contents go, as the
// style paints them.
QRect captionRect(const QGroupBox* box) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
}

// The first row, in the box's coordinates, in which anything is drawn down
// the middle of the group box (right of its caption): its frame's top line.
int drawnTop(QGroupBox& box) {
    const QImage image = box.grab().toImage();
    const double ratio = image.devicePixelRatio();
    const int x = static_cast<int>((captionRect(&box).right() + box.width()) / 2 * ratio);
    const QColor background = box.palette().color(QPalette::Window);
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        const int difference = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                               std::abs(c.blue() - background.blue());
        if (difference > 24) return static_cast<int>(y / ratio);
    }
    return -1;
}

// A text whose single search takes long enough for the progress dialog to
// show and says that it may fail.
const QString kLongText(1190, u'a');

}  // namespace

// The window on the screen this run has, and the options in their frame.
void WindowScreenFitTest::optionsOnThisScreen() {
    WindowUnderTest w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const QRect room = w.window.screen()->availableGeometry();
    qInfo("screen %s, scale %g, logical dpi %g, font %gpt, window %s", qPrintable(describe(room)),
          w.window.devicePixelRatioF(), w.window.screen()->logicalDotsPerInchY(), w.window.font().pointSizeF(),
          qPrintable(describe(w.window.frameGeometry())));
    QVERIFY2(room.contains(w.window.frameGeometry()), qPrintable(describe(w.window.frameGeometry())));

    // The options lie inside their frame, below its caption, one under the
    // other, each as large as its caption needs.
    const QRect caption = captionRect(w.Frame1);
    qInfo("options frame %s, caption %s, Encode %s, Decode %s", qPrintable(describe(w.Frame1->geometry())),
          qPrintable(describe(caption)), qPrintable(describe(w.Option1[0]->geometry())),
          qPrintable(describe(w.Option1[1]->geometry())));
    QVERIFY(w.window.rect().contains(w.Frame1->geometry()));
    for (QRadioButton* option : w.Option1) {
        const QRect at = option->geometry();
        QVERIFY2(w.Frame1->contentsRect().contains(at), qPrintable(option->objectName() + " " + describe(at)));
        QVERIFY2(at.top() > caption.bottom(), qPrintable(option->objectName() + " " + describe(at)));
        QVERIFY(at.width() >= option->sizeHint().width());
        QVERIFY(at.height() >= option->sizeHint().height());
    }
    QVERIFY(!w.Option1[0]->geometry().intersects(w.Option1[1]->geometry()));
    // As drawn: the frame's top line runs above the first option, whatever
    // the style's own idea of where its contents start.
    const int line = drawnTop(*w.Frame1);
    qInfo("options frame's top line drawn at %d", line);
    QVERIFY2(line >= 0 && line < w.Option1[0]->y(), qPrintable(QString("frame line at %1").arg(line)));
    for (QWidget* other : std::initializer_list<QWidget*>{w.txtEnc, w.txtPass, w.cmdGo, w.txtDec})
        QVERIFY2(!w.Frame1->geometry().intersects(other->geometry()), qPrintable(other->objectName()));
}

// The code page control and its caption on the screen this run has: whole,
// clear of every other control, the options' frame included.
void WindowScreenFitTest::codePageOnThisScreen() {
    WindowUnderTest w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    auto* caption = w.child<QLabel>("lblCodePage");
    qInfo("code page %s, caption %s, options frame %s", qPrintable(describe(w.cboCodePage->geometry())),
          qPrintable(describe(caption->geometry())), qPrintable(describe(w.Frame1->geometry())));
    for (QWidget* control : std::initializer_list<QWidget*>{w.cboCodePage, caption}) {
        const QRect at = control->geometry();
        QVERIFY2(w.window.rect().contains(at), qPrintable(control->objectName() + " " + describe(at)));
        // As large as it needs: a style draws a box that is lower cut off.
        QVERIFY2(at.width() >= control->sizeHint().width() && at.height() >= control->sizeHint().height(),
                 qPrintable(control->objectName() + " " + describe(at)));
        for (QWidget* other : std::initializer_list<QWidget*>{w.txtEnc, w.txtPass, w.cmdGo, w.Frame1, w.txtDec})
            QVERIFY2(!at.intersects(other->geometry()),
                     qPrintable(control->objectName() + " meets " + other->objectName()));
    }
    QVERIFY(!caption->geometry().intersects(w.cboCodePage->geometry()));
    // The caption reads above the box, not beside it.
    QVERIFY(caption->geometry().bottom() < w.cboCodePage->y());
}

// The progress dialog of a long search on the screen this run has.
void WindowScreenFitTest::progressOnThisScreen() {
    WindowUnderTest w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const QRect room = w.window.screen()->availableGeometry();

    // A long search: its dialog, text and Cancel included, stays on the screen.
    WindowUnderTest::paste(w.txtEnc, kLongText);
    w.txtPass->setText("pw");
    MessageBoxCloser closer(QMessageBox::No);
    QSignalSpy finished(&w.window, &window::frmOsn::conversionFinished);
    QTest::mouseClick(w.cmdGo, Qt::LeftButton);
    QProgressDialog* progress = nullptr;
    QTRY_VERIFY((progress = w.window.findChild<QProgressDialog*>("progress")) && progress->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    QTRY_VERIFY(progress->value() > 0);
    QVERIFY(progress->labelText().contains("may not fit one encoded text"));
    QTest::qWait(100);  // the dialog is laid out anew for each report
    auto* cancel = progress->findChild<QPushButton*>();
    auto* label = progress->findChild<QLabel*>();
    QVERIFY(cancel && label);
    qInfo("progress dialog %s, label %s, Cancel %s", qPrintable(describe(progress->frameGeometry())),
          qPrintable(describe(label->geometry())), qPrintable(describe(globalRect(cancel))));
    QVERIFY2(room.contains(progress->frameGeometry()), qPrintable(describe(progress->frameGeometry())));
    QVERIFY2(room.contains(globalRect(cancel)), qPrintable(describe(globalRect(cancel))));
    // The text wraps within the dialog and is not cut off.
    QVERIFY(progress->rect().contains(label->geometry()));
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
             qPrintable(QString("needs %1").arg(label->heightForWidth(label->width()))));
    QVERIFY(!label->geometry().intersects(cancel->geometry()));

    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(finished.count() > 0 || finished.wait(10000));
}

void WindowScreenFitTest::fitsSmallScreen_data() {
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("fontDpi");
    QTest::newRow("scale 1, 96 dpi") << "1"
                                     << "96";
    QTest::newRow("scale 1, 144 dpi") << "1"
                                      << "144";
    QTest::newRow("scale 2, 96 dpi") << "2"
                                     << "96";
    QTest::newRow("scale 2, 144 dpi") << "2"
                                      << "144";
}

void WindowScreenFitTest::fitsSmallScreen() {
    QFETCH(QString, scale);
    QFETCH(QString, fontDpi);
    // A 1,280 x 720 screen at 96 dots per inch; the window manager's frame
    // takes what a common one does.
    QProcessEnvironment environment;
    environment.insert("QT_SCALE_FACTOR", scale);
    environment.insert("QT_FONT_DPI", fontDpi);
    const ChildRun run =
        RunOnScreen(R"({"windowFrameMargins": true, "screens": [{"name": "small", "x": 0, "y": 0, "width": 1280,)"
                    R"( "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})",
                    environment, {"optionsOnThisScreen", "codePageOnThisScreen", "progressOnThisScreen"});
    QVERIFY(run.finished);
    qInfo().noquote() << run.output;
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
}

}  // namespace quendavir::testing

QUENDAVIR_WINDOW_TEST_MAIN(quendavir::testing::WindowScreenFitTest)

#include "window_screen_fit_test.moc"
