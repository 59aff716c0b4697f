#include "conversion_runner.h"

#include <utility>

namespace quendavir::window {

ConversionRunner::ConversionRunner(QObject* parent) : QObject(parent) {}

ConversionRunner::~ConversionRunner() {
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

void ConversionRunner::start(ConversionRequest request) {
    if (busy_) return;
    busy_ = true;
    // The previous worker has delivered its outcome and is ending, if not
    // ended already.
    if (worker_.joinable()) worker_.join();
    worker_ = std::jthread([this, request = std::move(request)](std::stop_token stop) {
        PiecesControl control;
        control.stop = stop;
        // Posted, never called across threads: the runner outlives the worker
        // (its destructor joins), and queued calls die with it.
        control.progress = [this](const PiecesProgress& progress) {
            QMetaObject::invokeMethod(
                this, [this, progress] { emit progressed(progress); }, Qt::QueuedConnection);
        };
        ConversionOutcome outcome = Convert(request, control);
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome)]() mutable { deliver(std::move(outcome)); },
            Qt::QueuedConnection);
    });
}

void ConversionRunner::cancel() {
    if (busy_) worker_.request_stop();
}

void ConversionRunner::deliver(ConversionOutcome outcome) {
    busy_ = false;
    emit finished(outcome);
}

}  // namespace quendavir::window
