// SPDX-License-Identifier: GPL-3.0-or-later
// The runner behind the window: a cancelled or closed-on conversion gives the
// window back even when its worker is blocked in the system and never looks
// at the request to stop.
#include "window_test_main.h"

#include <QSignalSpy>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "conversion_runner.h"

namespace quendavir::testing {

using window::ConversionOutcome;
using window::ConversionRequest;
using window::ConversionRunner;

namespace {

// Stands in for a system call that hangs (the key store on a network folder
// that stopped answering): blocks, deaf to the stop request, until opened.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A converter that blocks on the gate for the text "block", stops at the
// stop request for "search", and hands any other text back at once.
ConversionRunner::Converter converterWith(std::shared_ptr<Gate> gate) {
    return [gate](const ConversionRequest& request, const PiecesControl& control) {
        if (request.data == u"block") gate->wait();
        if (request.data == u"search") {
            while (!control.stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return ConversionOutcome{ConversionOutcome::Kind::Cancelled, {}, "stopped by the worker"};
        }
        return ConversionOutcome{ConversionOutcome::Kind::Converted, request.data, {}};
    };
}

ConversionRequest request(std::u16string data) {
    ConversionRequest r;
    r.data = std::move(data);
    r.password = u"pw";
    return r;
}

ConversionOutcome outcomeAt(const QSignalSpy& spy, qsizetype i) {
    return spy.at(i).at(0).value<ConversionOutcome>();
}

constexpr int kWaitMs = 4 * static_cast<int>(ConversionRunner::kStopGrace.count());

}  // namespace

class ConversionRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<ConversionOutcome>(); }
    void cancelStopsAWorkerThatListens();
    void cancelGivesBackABlockedWorker();
    void destroyingLeavesABlockedWorkerBehind();
    void lateOutcomeOfALeftWorkerIsDropped();
};

void ConversionRunnerTest::cancelStopsAWorkerThatListens() {
    ConversionRunner runner(nullptr, converterWith(std::make_shared<Gate>()));
    QSignalSpy finished(&runner, &ConversionRunner::finished);
    runner.start(request(u"search"));
    runner.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    // The worker's own outcome, not one made up when the grace ran out.
    QCOMPARE(outcomeAt(finished, 0).message, std::string("stopped by the worker"));
    QVERIFY(!runner.busy());
    QCOMPARE(ConversionRunner::workersLeftBehind(), 0);
    // Nothing more comes when the grace would have ended.
    QTest::qWait(static_cast<int>(ConversionRunner::kStopGrace.count()) + 200);
    QCOMPARE(finished.count(), 1);
}

void ConversionRunnerTest::cancelGivesBackABlockedWorker() {
    auto gate = std::make_shared<Gate>();
    ConversionRunner runner(nullptr, converterWith(gate));
    QSignalSpy finished(&runner, &ConversionRunner::finished);
    runner.start(request(u"block"));
    runner.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QCOMPARE(outcomeAt(finished, 0).kind, ConversionOutcome::Kind::Cancelled);
    QVERIFY(!runner.busy());
    QCOMPARE(ConversionRunner::workersLeftBehind(), 1);

    // The runner takes the next conversion while the blocked one still hangs.
    runner.start(request(u"next"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kWaitMs);
    QCOMPARE(outcomeAt(finished, 1).text, std::u16string(u"next"));

    // When the blocked worker wakes, its outcome goes nowhere.
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(ConversionRunner::workersLeftBehind(), 0, kWaitMs);
    QTest::qWait(100);
    QCOMPARE(finished.count(), 2);
}

void ConversionRunnerTest::destroyingLeavesABlockedWorkerBehind() {
    auto gate = std::make_shared<Gate>();
    auto runner = std::make_unique<ConversionRunner>(nullptr, converterWith(gate));
    runner->start(request(u"block"));
    // Without the grace this never returns and the test runs into its timeout.
    runner.reset();
    QCOMPARE(ConversionRunner::workersLeftBehind(), 1);
    // The worker wakes after its runner is gone and touches nothing of it
    // (the sanitizer build checks the "nothing").
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(ConversionRunner::workersLeftBehind(), 0, kWaitMs);
}

// A worker that ends just as its grace runs out queues its outcome before the
// runner lets it go; the runner then gives the window back and may run the
// next conversion when that outcome arrives. It must end neither.
void ConversionRunnerTest::lateOutcomeOfALeftWorkerIsDropped() {
    auto gate = std::make_shared<Gate>();
    ConversionRunner runner(nullptr, converterWith(gate));
    QSignalSpy finished(&runner, &ConversionRunner::finished);
    runner.start(request(u"block"));
    const auto leftChannel = runner.channel_;
    runner.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QCOMPARE(ConversionRunner::workersLeftBehind(), 1);

    runner.start(request(u"search"));
    QVERIFY(runner.busy());
    // As the left worker would have queued it, had it ended a moment sooner.
    QMetaObject::invokeMethod(
        &runner,
        [&runner, leftChannel] {
            runner.deliver(leftChannel, ConversionOutcome{ConversionOutcome::Kind::Converted, u"late", {}});
        },
        Qt::QueuedConnection);
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
    QVERIFY(runner.busy());

    // The conversion that runs now still ends with its own outcome.
    runner.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kWaitMs);
    QCOMPARE(outcomeAt(finished, 1).message, std::string("stopped by the worker"));
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(ConversionRunner::workersLeftBehind(), 0, kWaitMs);
}

}  // namespace quendavir::testing

QUENDAVIR_WINDOW_TEST_MAIN(quendavir::testing::ConversionRunnerTest)
#include "conversion_runner_test.moc"
