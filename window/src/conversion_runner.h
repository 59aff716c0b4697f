// Runs one conversion at a time on a worker thread and hands its progress and
// outcome back on the thread that owns the runner.
#pragma once

#include <QObject>

#include <cstdint>
#include <stop_token>
#include <thread>

#include "conversion.h"

namespace quendavir::window {

class ConversionRunner : public QObject {
    Q_OBJECT
public:
    explicit ConversionRunner(QObject* parent = nullptr);
    // Stops a running search and waits for the worker: nothing outlives the
    // runner.
    ~ConversionRunner() override;

    bool busy() const noexcept { return busy_; }
    // Ignored while busy: one conversion at a time.
    void start(ConversionRequest request);
    // Asks a running search to stop; finished() follows with Cancelled.
    void cancel();

signals:
    void progressed(const quendavir::PiecesProgress& progress);
    void finished(const quendavir::window::ConversionOutcome& outcome);

private:
    void deliver(ConversionOutcome outcome);

    bool busy_ = false;
    std::jthread worker_;
};

}  // namespace quendavir::window
