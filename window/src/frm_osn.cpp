// SPDX-License-Identifier: GPL-3.0-or-later
#include <quendavir/window/frm_osn.h>

#include <quendavir/crypt.h>
#include <quendavir/front/encoding_plan.h>
#include <quendavir/front/words.h>

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

#include "code_page_box.h"
#include "code_page_style.h"
#include "conversion_runner.h"
#include "line_breaks.h"
#include "mirror.h"
#include "option_frame.h"
#include "option_style.h"
#include "password_limit.h"
#include "password_style.h"
#include "progress_dialog.h"
#include "questions.h"
#include "raw_text_edit.h"
#include "twips.h"
#include "window_fit.h"

namespace quendavir::window {
namespace {

// Client area of the window, in twips.
constexpr int kClientWidth = 6585;
constexpr int kClientHeight = 8820;
constexpr int kPasswordLength = static_cast<int>(front::kPasswordMaxLength);

QString said(std::string_view words) {
    return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

RawTextEdit* makeTextBox(QWidget* parent, const char* name, const QString& toolTip) {
    auto* box = new RawTextEdit(parent);
    box->setObjectName(name);
    box->setToolTip(toolTip);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves between the controls, as in the legacy window; a TAB never
    // belongs in an encoded text anyway.
    box->setTabChangesFocus(true);
    return box;
}

}  // namespace

frmOsn::frmOsn(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      runner_(std::make_unique<ConversionRunner>()) {
    setObjectName("frmOsn");
    // The program's own name: the user sees which program holds the password.
    // Message boxes and dialogs take it from here.
    setWindowTitle("quendavir");
    setWindowIcon(QIcon::fromTheme("quendavir"));
    buildControls();
    addKeys();
    describeControls();

    progressDelay_ = new QTimer(this);
    progressDelay_->setSingleShot(true);
    progressDelay_->setInterval(front::kProgressDelay);
    connect(progressDelay_, &QTimer::timeout, this, &frmOsn::showProgress);
    connect(runner_.get(), &ConversionRunner::progressed, this, &frmOsn::onProgress);
    connect(runner_.get(), &ConversionRunner::finished, this, &frmOsn::onFinished);

    Form_Load();
}

frmOsn::~frmOsn() {
    // The runner's destructor stops the worker and waits a moment for it; it
    // goes first, while the widgets its outcome would reach still exist.
    runner_.reset();
}

bool frmOsn::conversionLeftRunning() noexcept {
    return ConversionRunner::workersLeftBehind() > 0;
}

bool frmOsn::busy() const noexcept {
    return runner_ && runner_->busy();
}

void frmOsn::buildControls() {
    // The layout keeps its proportions at the desktop's font size and
    // resolution, and shrinks, font and all, where the screen is too small.
    const Twips atScreen = Twips::forWidget(*this);
    const QFont desktop = QApplication::font(this);
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const double dpiY = s ? s->logicalDotsPerInchY() : 96.0;
    const double points = desktop.pointSizeF() > 0 ? desktop.pointSizeF() : desktop.pixelSize() * 72.0 / dpiY;
    const WindowFit fit =
        FitWindow(points, atScreen.size(kClientWidth, kClientHeight), s ? s->availableGeometry() : QRect(), dpiY);
    if (fit.font < 1.0) {
        QFont smaller = desktop;
        smaller.setPointSizeF(points * fit.font);
        setFont(smaller);
    }
    const Twips twips = atScreen.scaled(fit.layout);
    setFixedSize(twips.size(kClientWidth, kClientHeight));

    // The controls are made in the Tab order, so that a screen reader, which
    // lists a window's children in the order they were made, meets them in
    // that order too; the layout places them, whatever the order.
    txtEnc = makeTextBox(this, "txtEnc", said(front::WithoutAccessKey(front::ModeCaption(Mode::Encode))));
    txtEnc->setGeometry(twips.rect(300, 210, 6045, 3465));

    txtPass = new QLineEdit(this);
    txtPass->setObjectName("txtPass");
    txtPass->setToolTip(said(front::ControlWords::password()));
    // The limit is the validator's, which tells when a paste was cut to it.
    auto* limit = new PasswordLimit(kPasswordLength, txtPass);
    txtPass->setValidator(limit);
    txtPass->setStyle(PasswordStyle::instance());
    txtPass->setEchoMode(QLineEdit::Password);
    txtPass->setGeometry(twips.rect(330, 3975, 3645, 375));

    cmdGo = new QPushButton(this);
    cmdGo->setObjectName("cmdGo");
    // Enter on the focused button presses it, as Space does.
    cmdGo->setAutoDefault(true);
    cmdGo->setGeometry(twips.rect(360, 4620, 3645, 375));
    connect(cmdGo, &QPushButton::clicked, this, &frmOsn::cmdGo_Click);

    // Made after the button, so that it shows above it where it is taller
    // than the gap between the password box and the button.
    lblPassNote = new QLabel(this);
    lblPassNote->setObjectName("lblPassNote");
    lblPassNote->setWordWrap(true);
    lblPassNote->setAutoFillBackground(true);
    lblPassNote->setForegroundRole(QPalette::ToolTipText);
    lblPassNote->setBackgroundRole(QPalette::ToolTipBase);
    lblPassNote->setMargin(1);
    lblPassNote->hide();
    // The note stays until the password is shorter than the limit again.
    connect(limit, &PasswordLimit::cut, this, [this] { showPasswordNote(true); });
    connect(txtPass, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.size() < kPasswordLength) showPasswordNote(false);
    });

    Frame1 = new QGroupBox(said(front::ControlWords::mode()), this);
    Frame1->setObjectName("Frame1");
    Frame1->setGeometry(twips.rect(5220, 3930, 1125, 1155));
    // Its frame is drawn to the same scale as the options' indicators.
    if (fit.font < 1.0) Frame1->setStyle(OptionStyle::forScale(fit.font));

    const int tops[] = {330, 690};
    for (int index = 0; index < 2; ++index) {
        // The access keys, Alt+E and Alt+D in English, are the words'.
        auto* option = new QRadioButton(said(front::ModeCaption(static_cast<Mode>(index))), Frame1);
        option->setObjectName(QString("Option1_%1").arg(index));
        option->setGeometry(twips.rect(120, tops[index], 915, 195));
        if (fit.font < 1.0) option->setStyle(OptionStyle::forScale(fit.font));
        connect(option, &QRadioButton::clicked, this, [this, index] { Option1_Click(index); });
        Option1[static_cast<std::size_t>(index)] = option;
    }
    Option1[0]->setChecked(true);

    // The code page, in the column the legacy layout leaves free between the
    // button and the frame: a setting like the mode, so made (and reached by
    // Tab) after it.
    lblCodePage = new QLabel(said(front::CodePageCaption()), this);
    lblCodePage->setObjectName("lblCodePage");
    cboCodePage = MakeCodePageBox(this);
    cboCodePage->setObjectName("cboCodePage");
    lblCodePage->setBuddy(cboCodePage);
    if (fit.font < 1.0) cboCodePage->setStyle(CodePageStyle::forScale(fit.font));
    // Set at once, so that what the box shows is what the next conversion
    // uses; the box takes no choice while one runs.
    connect(cboCodePage, &QComboBox::currentIndexChanged, this,
            [this] { SetSystemCodePage(ChosenCodePage(*cboCodePage)); });
    const int gap = twips.x(60);
    const int leftColumn = std::max(txtPass->geometry().right(), cmdGo->geometry().right()) + gap;
    const QRect codePage = PlaceCodePage(*lblCodePage, *cboCodePage,
                                         QRect(QPoint(leftColumn, txtEnc->geometry().bottom() + gap),
                                               QPoint(Frame1->geometry().left() - gap, twips.y(5190) - gap)),
                                         cmdGo->geometry());

    // The frame may grow into the free space between the code page and the
    // boxes above and below it.
    const QRect free(QPoint(codePage.right() + 1 + gap, txtEnc->geometry().bottom() + gap),
                     QPoint(Frame1->geometry().right(), twips.y(5190) - gap));
    FitOptions(*Frame1, Option1, free);
    // Where a language's captions need more than that room, the window grows
    // wider by what they lack, and the frame and the text boxes with it: the
    // layout keeps its look, and no font shrinks below the desktop's.
    const int lacking = FrameWidthLacking(*Frame1, Option1);
    if (lacking > 0) {
        setFixedSize(width() + lacking, height());
        Frame1->resize(Frame1->width() + lacking, Frame1->height());
        for (QRadioButton* option : Option1) option->resize(option->width() + lacking, option->height());
        txtEnc->resize(txtEnc->width() + lacking, txtEnc->height());
    }
    // Likewise taller where the options need more than the room between the
    // boxes: a few-point font on a small screen, of a face taller than the
    // layout's (Noto Sans). The result box moves down by what they lack.
    const int lower = FrameHeightLacking(*Frame1, Option1);
    if (lower > 0) {
        setFixedSize(width(), height() + lower);
        Frame1->resize(Frame1->width(), Frame1->height() + lower);
        FitOptions(*Frame1, Option1, Frame1->geometry());
    }
    CentreCodePage(*lblCodePage, *cboCodePage, leftColumn, Frame1->geometry().left() - gap);

    txtDec = makeTextBox(this, "txtDec", said(front::WithoutAccessKey(front::ModeCaption(Mode::Decode))));
    txtDec->setGeometry(twips.rect(270, 5190, 6045, 3465).adjusted(0, lower, lacking, lower));

    // In the order a conversion is made: text, password, button, then the
    // settings, mode and code page, and the result.
    setTabOrder(txtEnc, txtPass);
    setTabOrder(txtPass, cmdGo);
    setTabOrder(cmdGo, Option1[0]);
    setTabOrder(Option1[0], Option1[1]);
    setTabOrder(Option1[1], cboCodePage);
    setTabOrder(cboCodePage, txtDec);

    lblHint = new QLabel(txtDec);
    lblHint->setObjectName("lblHint");
    lblHint->setWordWrap(true);
    lblHint->setAutoFillBackground(true);
    lblHint->setForegroundRole(QPalette::ToolTipText);
    lblHint->setBackgroundRole(QPalette::ToolTipBase);
    lblHint->setMargin(2);
    lblHint->hide();
    connect(txtDec, &QPlainTextEdit::textChanged, this, [this] { showNote({}); });

    // Placed as for a left-to-right language; in a right-to-left one each
    // control, and each option in its frame, goes to the other side. The
    // notes placed later follow the boxes they belong to.
    if (layoutDirection() == Qt::RightToLeft) {
        MirrorChildren(*this);
        MirrorChildren(*Frame1);
    }
}

void frmOsn::addKeys() {
    // Enter in the password box, and Ctrl+Enter anywhere in the window, press
    // the button (a disabled button, during a search, ignores them).
    connect(txtPass, &QLineEdit::returnPressed, cmdGo, &QPushButton::click);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, cmdGo, &QPushButton::click);
    // Escape cancels a search, also before its progress dialog shows; the
    // dialog's own Escape presses its Cancel.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, [this] {
        if (busy()) runner_->cancel();
    });
}

void frmOsn::describeControls() {
    txtEnc->setAccessibleName(said(front::ControlWords::text()));
    txtEnc->setAccessibleDescription(said(front::TextDescription()));
    txtPass->setAccessibleName(said(front::ControlWords::password()));
    txtPass->setAccessibleDescription(passwordDescription());
    txtPass->setPlaceholderText(said(front::ControlWords::password()));
    txtDec->setAccessibleName(said(front::ControlWords::result()));
    txtDec->setAccessibleDescription(said(front::ResultDescription()));
    txtDec->setPlaceholderText(said(front::ResultPlaceholder()));
    Frame1->setAccessibleName(said(front::ControlWords::mode()));
    for (int index = 0; index < 2; ++index)
        Option1[static_cast<std::size_t>(index)]->setAccessibleDescription(
            said(front::ModeDescription(static_cast<Mode>(index))));
    cboCodePage->setAccessibleName(said(front::ControlWords::codePage()));
    cboCodePage->setAccessibleDescription(said(front::CodePageDescription()));
    cboCodePage->setToolTip(said(front::CodePageDescription()));
}

void frmOsn::Form_Load() {
    showMode();
}

void frmOsn::Option1_Click(int Index) {
    intMode_ = static_cast<std::int16_t>(Index);
    showMode();
}

void frmOsn::showMode() {
    // The caption is the option's, without its access key: the options'
    // keys choose the mode, and only that.
    const auto mode = static_cast<Mode>(intMode_);
    cmdGo->setText(said(front::WithoutAccessKey(front::ModeCaption(mode))));
    cmdGo->setToolTip(said(front::ButtonDescription(mode)));
    cmdGo->setAccessibleDescription(cmdGo->toolTip() + " (Ctrl+Enter)");
    txtEnc->setPlaceholderText(said(front::TextPlaceholder(mode)));
}

void frmOsn::cmdGo_Click() {
    if (busy()) return;
    if (intMode_ == 0 && txtPass->text().isEmpty() && !ConfirmEmptyPassword(this)) {
        emit conversionFinished();
        return;
    }
    start(false);
}

void frmOsn::start(bool asPieces) {
    // The note spoke of the lower box's last result; whatever this press
    // brings, it no longer describes what comes next.
    showNote(QString());
    ConversionRequest request;
    request.mode = intMode_ == 0 ? Mode::Encode : Mode::Decode;
    request.data = BoxTextToData(txtEnc->rawText());
    request.password = txtPass->text().toStdU16String();
    request.asPieces = asPieces;
    // The code page the box shows, whatever set the program's since. The
    // code page is the program's own: a conversion left running after Cancel
    // may read the new one from here on; nothing it gives is shown.
    SetSystemCodePage(ChosenCodePage(*cboCodePage));
    runningMode_ = request.mode;
    runningAsPieces_ = asPieces;
    runningLength_ = request.data.size();
    runningMayFail_ = request.mode == Mode::Encode && front::MayFail(request.data.size(), asPieces);
    lastProgress_.reset();
    searchClock_.start();
    setBusy(true);
    progressDelay_->start();
    runner_->start(std::move(request));
}

void frmOsn::setBusy(bool busy) {
    // The boxes keep what was typed but take nothing new until the
    // conversion has ended; Go and the mode cannot start a second one.
    txtEnc->setReadOnly(busy);
    txtDec->setReadOnly(busy);
    txtPass->setReadOnly(busy);
    cmdGo->setEnabled(!busy);
    Frame1->setEnabled(!busy);
    lblCodePage->setEnabled(!busy);
    cboCodePage->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void frmOsn::showProgress() {
    if (!busy() || progress_) return;
    progress_ = new ProgressDialog(this);
    progress_->setObjectName("progress");
    progress_->setWindowTitle(windowTitle());
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(0);
    // A decode reports no steps: the bar only shows that it works.
    progress_->setRange(0, runningMode_ == Mode::Decode ? 0 : front::kProgressSteps);
    connect(progress_, &QProgressDialog::canceled, runner_.get(), &ConversionRunner::cancel);
    showProgressText();
    progress_->show();
}

void frmOsn::onProgress(const PiecesProgress& progress) {
    lastProgress_ = std::make_unique<PiecesProgress>(progress);
    showProgressText();
}

void frmOsn::showProgressText() {
    if (!progress_) return;
    if (runningMode_ == Mode::Decode) {
        progress_->setLabelText(said(front::DecodingProgressText(runningLength_)));
        return;
    }
    const PiecesProgress progress = lastProgress_ ? *lastProgress_ : PiecesProgress{};
    const double seconds = static_cast<double>(searchClock_.elapsed()) / 1000.0;
    progress_->setLabelText(said(front::SearchProgressText(progress, seconds, runningMayFail_)));
    progress_->setValue(static_cast<int>(front::ProgressShare(progress) * front::kProgressSteps));
}

void frmOsn::onFinished(const ConversionOutcome& outcome) {
    progressDelay_->stop();
    if (progress_) {
        progress_->hide();
        progress_->deleteLater();
    }
    setBusy(false);
    switch (outcome.kind) {
        case ConversionOutcome::Kind::Converted:
            txtDec->setPlainText(DataToBoxText(outcome.text));
            if (const std::string note = front::ResultNote(outcome, runningMode_); !note.empty()) showNote(said(note));
            break;
        case ConversionOutcome::Kind::Cancelled: break;
        case ConversionOutcome::Kind::NotConnected:
        case ConversionOutcome::Kind::Failed:
            if (outcome.piecesWouldHelp) {
                if (offerPieces(outcome.message)) return;  // the next search finishes
                break;
            }
            // Never the code page in use: it would refuse the text again.
            if (const int number = outcome.codePageThatHolds; number != 0 && number != ChosenCodePage(*cboCodePage)) {
                if (offerCodePage(outcome.message, number)) return;  // the next conversion finishes
                break;
            }
            QMessageBox::warning(this, windowTitle(), said(outcome.message));
            break;
    }
    emit conversionFinished();
}

bool frmOsn::offerPieces(const std::string& failure) {
    if (!ConfirmPieces(this, said(front::PiecesQuestion(failure)))) return false;
    start(true);
    return true;
}

bool frmOsn::offerCodePage(const std::string& failure, int number) {
    if (!ConfirmCodePage(this, said(front::CodePageQuestion(failure, number, runningMode_))) ||
        !ChooseCodePage(*cboCodePage, number))
        return false;
    // The boxes and the mode took nothing new while the question was open.
    start(runningAsPieces_);
    return true;
}

void frmOsn::showNote(const QString& note) {
    const bool visible = !note.isEmpty();
    if (!visible && !lblHint->isVisible()) return;
    lblHint->setText(note);
    if (visible) {
        // Above the text, beside the vertical scroll bar.
        const QRect area = txtDec->viewport()->geometry();
        lblHint->setGeometry(area.left(), area.top(), area.width(), lblHint->heightForWidth(area.width()));
    }
    txtDec->setTopMargin(visible ? lblHint->height() : 0);
    lblHint->setVisible(visible);
}

QString frmOsn::passwordDescription() const {
    return said(front::PasswordDescription(kPasswordLength));
}

void frmOsn::showPasswordNote(bool cut) {
    const QString description = passwordDescription();
    if (!cut) {
        if (!lblPassNote->isVisible()) return;
        lblPassNote->hide();
        txtPass->setAccessibleDescription(description);
        return;
    }
    // Short enough for one line under the box at any size the window takes.
    lblPassNote->setText(said(front::PasswordCutNote(kPasswordLength)));
    // Under the password box, as wide as it.
    const QRect box = txtPass->geometry();
    lblPassNote->setGeometry(box.left(), box.bottom() + 1, box.width(), lblPassNote->heightForWidth(box.width()));
    lblPassNote->show();
    // A screen reader reads the description with the box, where the focus
    // is, and is told at once that it changed.
    txtPass->setAccessibleDescription(description + ". " + lblPassNote->text());
    QAccessibleEvent changed(txtPass, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void frmOsn::showEvent(QShowEvent* event) {
    if (!centred_ && !event->spontaneous()) {
        centred_ = true;
        if (const QScreen* s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void frmOsn::closeEvent(QCloseEvent* event) {
    // Closing ends the program: a running search is stopped, not waited out.
    runner_->cancel();
    if (progress_) progress_->hide();
    QWidget::closeEvent(event);
}

}  // namespace quendavir::window
