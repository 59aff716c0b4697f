// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion_runner.h"

#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace quendavir::window {
namespace {

std::atomic<int> leftBehind{0};

}  // namespace

// What a worker shares with the runner: the runner to post to, or none once
// the worker is left behind, and whether the worker has ended.
struct ConversionRunner::Channel {
    std::mutex mutex;
    std::condition_variable endedChanged;
    ConversionRunner* owner;
    bool ended = false;

    explicit Channel(ConversionRunner* runner) : owner(runner) {}

    // Queued, never called across threads. Posting under the lock means the
    // runner either gets the call or has already let go: a call queued for a
    // runner that is then destroyed dies with it.
    template <typename Call>
    void post(Call&& call) {
        std::lock_guard lock(mutex);
        if (owner) QMetaObject::invokeMethod(owner, std::forward<Call>(call), Qt::QueuedConnection);
    }
};

ConversionRunner::ConversionRunner(QObject* parent, Converter convert)
    : QObject(parent), convert_(std::move(convert)), stopGrace_(new QTimer(this)) {
    stopGrace_->setSingleShot(true);
    stopGrace_->setInterval(kStopGrace);
    connect(stopGrace_, &QTimer::timeout, this, [this] {
        if (!busy_) return;
        {
            std::lock_guard lock(channel_->mutex);
            // Ended, and its outcome is on the way.
            if (channel_->ended) return;
        }
        leaveWorkerBehind();
        busy_ = false;
        emit finished(ConversionOutcome{ConversionOutcome::Kind::Cancelled, {}, {}});
    });
}

ConversionRunner::~ConversionRunner() {
    if (!worker_.joinable()) return;
    worker_.request_stop();
    bool ended;
    {
        std::unique_lock lock(channel_->mutex);
        ended = channel_->endedChanged.wait_for(lock, kStopGrace, [this] { return channel_->ended; });
    }
    if (ended)
        worker_.join();
    else
        leaveWorkerBehind();
}

int ConversionRunner::workersLeftBehind() noexcept {
    return leftBehind.load();
}

void ConversionRunner::start(ConversionRequest request) {
    if (busy_) return;
    busy_ = true;
    // The previous worker has delivered its outcome and is ending, if not
    // ended already.
    if (worker_.joinable()) worker_.join();
    channel_ = std::make_shared<Channel>(this);
    worker_ =
        std::jthread([this, channel = channel_, convert = convert_, request = std::move(request)](std::stop_token stop) {
            // Only the channel and the worker's own copies are used from here on:
            // the runner may be gone before the worker ends.
            PiecesControl control;
            control.stop = stop;
            control.progress = [this, channel](const PiecesProgress& progress) {
                channel->post([this, progress] { emit progressed(progress); });
            };
            ConversionOutcome outcome = convert(request, control);
            std::lock_guard lock(channel->mutex);
            channel->ended = true;
            channel->endedChanged.notify_all();
            if (channel->owner)
                QMetaObject::invokeMethod(
                    channel->owner,
                    [this, channel, outcome = std::move(outcome)]() mutable { deliver(channel, std::move(outcome)); },
                    Qt::QueuedConnection);
            else
                --leftBehind;
        });
}

void ConversionRunner::cancel() {
    if (!busy_) return;
    worker_.request_stop();
    if (!stopGrace_->isActive()) stopGrace_->start();
}

void ConversionRunner::deliver(const std::shared_ptr<Channel>& from, ConversionOutcome outcome) {
    // An outcome queued just before its worker was left behind.
    if (from != channel_) return;
    stopGrace_->stop();
    busy_ = false;
    emit finished(outcome);
}

void ConversionRunner::leaveWorkerBehind() {
    {
        std::lock_guard lock(channel_->mutex);
        channel_->owner = nullptr;
        ++leftBehind;
    }
    channel_.reset();
    worker_.detach();
}

}  // namespace quendavir::window
