// SPDX-License-Identifier: GPL-3.0-or-later
#include <quendavir/window/frm_osn.h>

#include <quendavir/crypt.h>

#include <QCloseEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "conversion.h"
#include "conversion_runner.h"
#include "empty_password_question.h"
#include "line_breaks.h"
#include "password_style.h"
#include "raw_text_edit.h"
#include "twips.h"

namespace quendavir::window {
namespace {

// Client area of the window, in twips.
constexpr int kClientWidth = 6585;
constexpr int kClientHeight = 8820;
constexpr int kPasswordLength = 30;
constexpr int kFontPointSize = 8;
// A search that ends sooner shows no progress dialog.
constexpr int kProgressDelayMs = 500;
// The progress bar's steps: the share of the expected counters tried.
constexpr int kProgressSteps = 1000;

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
    setWindowTitle("Microsoft Base Cryptographic Provider v1.0");
    setWindowIcon(QIcon::fromTheme("quendavir"));
    // The layout is fixed in twips and was made for an 8-point font; a
    // larger desktop font would clip the option captions.
    QFont small = font();
    small.setPointSize(kFontPointSize);
    setFont(small);
    buildControls();

    progressDelay_ = new QTimer(this);
    progressDelay_->setSingleShot(true);
    progressDelay_->setInterval(kProgressDelayMs);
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

bool frmOsn::conversionLeftRunning() noexcept { return ConversionRunner::workersLeftBehind() > 0; }

bool frmOsn::busy() const noexcept {
    return runner_ && runner_->busy();
}

void frmOsn::buildControls() {
    const Twips twips = Twips::forWidget(*this);
    setFixedSize(twips.size(kClientWidth, kClientHeight));

    txtEnc = makeTextBox(this, "txtEnc", "Encode");
    txtEnc->setGeometry(twips.rect(300, 210, 6045, 3465));

    txtDec = makeTextBox(this, "txtDec", "Decode");
    txtDec->setGeometry(twips.rect(270, 5190, 6045, 3465));

    txtPass = new QLineEdit(this);
    txtPass->setObjectName("txtPass");
    txtPass->setToolTip("Key");
    txtPass->setMaxLength(kPasswordLength);
    txtPass->setStyle(PasswordStyle::instance());
    txtPass->setEchoMode(QLineEdit::Password);
    txtPass->setGeometry(twips.rect(330, 3975, 3645, 375));

    cmdGo = new QPushButton(this);
    cmdGo->setObjectName("cmdGo");
    cmdGo->setToolTip("Decode this text");
    cmdGo->setGeometry(twips.rect(360, 4620, 3645, 375));
    connect(cmdGo, &QPushButton::clicked, this, &frmOsn::cmdGo_Click);

    Frame1 = new QGroupBox("Option", this);
    Frame1->setObjectName("Frame1");
    Frame1->setGeometry(twips.rect(5220, 3930, 1125, 1155));

    const char* const captions[] = {"&Encode", "&Decode"};
    const int tops[] = {330, 690};
    for (int index = 0; index < 2; ++index) {
        auto* option = new QRadioButton(captions[index], Frame1);
        option->setObjectName(QString("Option1_%1").arg(index));
        option->setGeometry(twips.rect(120, tops[index], 915, 195));
        connect(option, &QRadioButton::clicked, this, [this, index] { Option1_Click(index); });
        Option1[static_cast<std::size_t>(index)] = option;
    }
    Option1[0]->setChecked(true);

    setTabOrder(txtEnc, txtDec);
    setTabOrder(txtDec, txtPass);
    setTabOrder(txtPass, cmdGo);
    setTabOrder(cmdGo, Option1[0]);
    setTabOrder(Option1[0], Option1[1]);

    lblHint = new QLabel(txtDec);
    lblHint->setObjectName("lblHint");
    lblHint->setWordWrap(true);
    lblHint->setAutoFillBackground(true);
    lblHint->setForegroundRole(QPalette::ToolTipText);
    lblHint->setBackgroundRole(QPalette::ToolTipBase);
    lblHint->setMargin(2);
    lblHint->hide();
    connect(txtDec, &QPlainTextEdit::textChanged, this, [this] { showNote({}); });
}

void frmOsn::Form_Load() {
    cmdGo->setText(Option1[0]->text());
}

void frmOsn::Option1_Click(int Index) {
    cmdGo->setText(Option1[static_cast<std::size_t>(Index)]->text());
    intMode_ = static_cast<std::int16_t>(Index);
}

void frmOsn::cmdGo_Click() {
    if (busy()) return;
    const Mode mode = intMode_ == 0 ? Mode::Encode : Mode::Decode;
    if (mode == Mode::Encode && txtPass->text().isEmpty() && !ConfirmEmptyPassword(this)) {
        emit conversionFinished();
        return;
    }
    // The note spoke of the lower box's last result; whatever this press
    // brings, it no longer describes what comes next.
    showNote(QString());
    ConversionRequest request;
    request.mode = mode;
    request.data = BoxTextToData(txtEnc->rawText());
    request.password = txtPass->text().toStdU16String();
    runningMode_ = request.mode;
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
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void frmOsn::showProgress() {
    if (!busy() || progress_) return;
    progress_ = new QProgressDialog(this);
    progress_->setObjectName("progress");
    progress_->setWindowTitle(windowTitle());
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(0);
    // A decode reports no steps: the bar only shows that it works.
    progress_->setRange(0, runningMode_ == Mode::Decode ? 0 : kProgressSteps);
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
        progress_->setLabelText("Decoding the text.\nCancel stops it and leaves the lower box as it was.");
        return;
    }
    const PiecesProgress progress = lastProgress_ ? *lastProgress_ : PiecesProgress{};
    const double seconds = static_cast<double>(searchClock_.elapsed()) / 1000.0;
    QString text = "Looking for a counter whose cipher text holds no line break, tab or NUL.\n";
    if (progress.pieces > 1) text += QString("Piece %1 of %2: ").arg(progress.piece + 1).arg(progress.pieces);
    text += QString("%L1 counters tried.\nChance of success: %2. Expected time left: %3.")
                .arg(progress.tried)
                .arg(QString::fromStdString(FormatChance(progress.log10Chance)),
                     QString::fromStdString(FormatDuration(SecondsLeft(progress, seconds))));
    progress_->setLabelText(text);
    // The share of the expected counters tried.
    const double tried = static_cast<double>(progress.tried);
    const double share = tried > 0 ? tried / (tried + progress.expectedCountersLeft) : 0.0;
    progress_->setValue(static_cast<int>(share * kProgressSteps));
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
            if (outcome.pieces > 1)
                showNote(QString("The text is too long for one encoded text, so it was encoded as %1 pieces, "
                                 "separated by empty lines. Each piece decodes alone in the legacy program; "
                                 "Decode here takes them all at once.")
                             .arg(outcome.pieces));
            else if (runningMode_ == Mode::Decode && HasControlCharacters(outcome.text))
                showNote("The password may be wrong, or this may not be an encoded text.");
            break;
        case ConversionOutcome::Kind::Cancelled:
            break;
        case ConversionOutcome::Kind::NotConnected:
            QMessageBox::warning(this, windowTitle(),
                                 QString("The key store could not be opened, so nothing was converted.\n\n"
                                         "It is kept in %1: check that this folder can be "
                                         "created and written.\n\nThe provider reported:\n%2")
                                     .arg(QString::fromStdString(outcome.keyStoreFolder),
                                          QString::fromStdString(outcome.message)));
            break;
        case ConversionOutcome::Kind::Failed:
            QMessageBox::warning(this, windowTitle(), QString::fromStdString(outcome.message));
            break;
    }
    emit conversionFinished();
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
