// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one window: an upper box for the text, a password box, Encode
// or Decode, Go, the code page, and a lower box for the result.
// The legacy names (frmOsn, Option1_Click(int Index), intMode, capitalised
// parameters such as Data) are kept because they are those of the legacy
// program whose behaviour and encoded texts this one keeps, so a reader can
// set the two side by side.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QTimer;

namespace quendavir {
struct PiecesProgress;
}

namespace quendavir::front {
struct ConversionOutcome;
enum class Mode : std::int16_t;
}  // namespace quendavir::front

namespace quendavir::window {

class ConversionRunner;
class RawTextEdit;
using front::ConversionOutcome;
using front::Mode;

class frmOsn : public QWidget {
    Q_OBJECT
public:
    explicit frmOsn(QWidget* parent = nullptr);
    // Stops a running conversion and waits a moment for it; one blocked in
    // the system is left running, so closing never hangs.
    ~frmOsn() override;

    // 0 encodes, 1 decodes; follows the option buttons.
    std::int16_t intMode() const noexcept { return intMode_; }
    // True while a conversion runs.
    bool busy() const noexcept;
    // True while a conversion that was cancelled or closed on, but stayed
    // blocked in the system, still runs: the program must then end without
    // destroying static objects, which it may yet use when it wakes.
    static bool conversionLeftRunning() noexcept;

signals:
    // A press of Go has ended, whichever way, and any message about it has
    // been closed.
    void conversionFinished();

public slots:
    // The click handler the two option buttons share.
    void Option1_Click(int Index);
    void cmdGo_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // Access keys, Enter, Ctrl+Enter and Escape.
    void addKeys();
    // Names and descriptions for screen readers, and placeholder texts.
    void describeControls();
    void Form_Load();
    // The button's caption and tooltip and the upper box's placeholder, for the mode.
    void showMode();
    void start(bool asPieces);
    // After a single search failed on a long text: asks whether to encode it
    // as pieces (default Yes) and does so. False when the user says No.
    bool offerPieces(const std::string& failure);
    // After a character was refused that code page `number` holds, with the
    // whole text: asks whether to switch to it (default Yes) and, on Yes,
    // shows it in the control and converts the same text again. False when
    // the user says No.
    bool offerCodePage(const std::string& failure, int number);
    void setBusy(bool busy);
    void showProgress();
    void onProgress(const PiecesProgress& progress);
    // The dialog's text and bar for the last progress reported.
    void showProgressText();
    void onFinished(const ConversionOutcome& outcome);
    // Shows a note in the bar above the lower box's text; an empty one hides it.
    void showNote(const QString& note);
    // What a screen reader says of the password box.
    QString passwordDescription() const;
    // Shows, or hides, the note that a password was cut to the box's limit.
    void showPasswordNote(bool cut);

    std::int16_t intMode_ = 0;
    Mode runningMode_{};
    std::size_t runningLength_ = 0;  // characters of the running conversion, a line break counting two
    bool runningMayFail_ = false;    // a single search that may well fail
    bool runningAsPieces_ = false;   // run again as it was, after a switch of code page

    RawTextEdit* txtEnc = nullptr;
    RawTextEdit* txtDec = nullptr;
    QLineEdit* txtPass = nullptr;
    QPushButton* cmdGo = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 2> Option1{};
    // The code page the next conversion runs under, and its caption (which
    // carries its access key, Alt+C).
    QLabel* lblCodePage = nullptr;
    QComboBox* cboCodePage = nullptr;
    // A note in a bar inside the top of the lower box: the wrong-password
    // hint, or how many pieces a long text was encoded into.
    QLabel* lblHint = nullptr;
    // Under the password box while a password that was cut to its limit
    // stays at that length.
    QLabel* lblPassNote = nullptr;

    QTimer* progressDelay_ = nullptr;
    QPointer<QProgressDialog> progress_;
    std::unique_ptr<PiecesProgress> lastProgress_;  // shown when the dialog comes up
    QElapsedTimer searchClock_;                     // for the search's own rate
    bool centred_ = false;
    std::unique_ptr<ConversionRunner> runner_;
};

}  // namespace quendavir::window
