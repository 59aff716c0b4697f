// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one conversion at a time on a worker thread and hands its progress and
// outcome back on the thread that owns the runner.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include <quendavir/front/conversion.h>

class QTimer;

namespace quendavir::testing {
class ConversionRunnerTest;
}

namespace quendavir::window {

using front::ConversionOutcome;
using front::ConversionRequest;
using front::Convert;
using front::Mode;

class ConversionRunner : public QObject {
    Q_OBJECT
public:
    using Converter = std::function<ConversionOutcome(const ConversionRequest&, const PiecesControl&)>;

    // How long a worker asked to stop may take before it is left behind. A
    // search stops within milliseconds; a worker blocked in the system (the
    // key store on a network folder that hangs) may never return, and must
    // hold neither the window nor the program's end.
    static constexpr std::chrono::milliseconds kStopGrace{2000};

    // `convert` runs on the worker; tests hand in one that blocks.
    explicit ConversionRunner(QObject* parent = nullptr, Converter convert = Convert);
    // Stops a running conversion and waits for it up to kStopGrace; a worker
    // that is still busy then is left behind and its outcome dropped.
    ~ConversionRunner() override;

    bool busy() const noexcept { return busy_; }
    // Ignored while busy: one conversion at a time.
    void start(ConversionRequest request);
    // Asks a running conversion to stop; finished() follows with Cancelled,
    // from the worker or, if it has not ended within kStopGrace, at once.
    void cancel();

    // Workers left behind that have not ended yet. The program ends without
    // running the destructors of static objects while one is left, as it may
    // wake and use them.
    static int workersLeftBehind() noexcept;

signals:
    void progressed(const quendavir::PiecesProgress& progress);
    void finished(const quendavir::front::ConversionOutcome& outcome);

private:
    // Its test queues an outcome through deliver() as a worker left behind
    // would have, had it ended a moment sooner: a race no test can time.
    friend class testing::ConversionRunnerTest;
    struct Channel;

    void deliver(const std::shared_ptr<Channel>& from, ConversionOutcome outcome);
    // Lets the worker go on alone; nothing it sends reaches the runner again.
    void leaveWorkerBehind();

    Converter convert_;
    bool busy_ = false;
    QTimer* stopGrace_;
    std::shared_ptr<Channel> channel_;  // the running worker's
    std::jthread worker_;
};

}  // namespace quendavir::window
