// SPDX-License-Identifier: GPL-3.0-or-later
// The runner behind the window: a cancelled or closed-on conversion gives the
// window back even when its worker is blocked in the system and never looks
// at the request to stop.
#include "window_test_main.h"

#include <quendavir/legacy.h>
#include <QSignalSpy>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "conversion_runner.h"
#include "test_support.h"

namespace quendavir::testing {

using front::ConversionOutcome;
using front::ConversionRequest;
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
    void aCancelledDecodeLeavesTheNextEncodeWhole();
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

// A decode of a million pieces is cancelled, and an encode started at once.
// Were the decode to go on (left behind after the grace) and release, when it
// ends, a context the encode still uses, the encode's later pieces would come
// out as bare headers and pass for a success. The encode waits after its
// first report for the decode's end, so that the decode ends mid-encode
// whenever it outlives the cancel.
void ConversionRunnerTest::aCancelledDecodeLeavesTheNextEncodeWhole() {
    const TempKeyStore store;
    std::u16string headers;
    headers.reserve(11 * 1'000'000);
    for (int i = 0; i < 1'000'000; ++i) headers += u"ENCRYPT:\r\n\r\n";
    std::u16string letter;
    while (letter.size() < 6'068) letter += u"Dear reader, a line of a long letter.\r\n";
    letter.resize(6'068);

    auto decodeEnded = std::make_shared<std::atomic<bool>>(false);
    auto converter = [decodeEnded](const ConversionRequest& request, const PiecesControl& control) {
        if (request.mode == front::Mode::Decode) {
            ConversionOutcome outcome = front::Convert(request, control);
            decodeEnded->store(true);
            return outcome;
        }
        PiecesControl paced = control;
        paced.progress = [decodeEnded, progress = control.progress, waited = false](const PiecesProgress& p) mutable {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!waited && !decodeEnded->load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            waited = true;
            if (progress) progress(p);
        };
        return front::Convert(request, paced);
    };
    ConversionRunner runner(nullptr, converter);
    QSignalSpy finished(&runner, &ConversionRunner::finished);

    ConversionRequest decode = request(std::move(headers));
    decode.mode = front::Mode::Decode;
    runner.start(std::move(decode));
    runner.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QCOMPARE(outcomeAt(finished, 0).kind, ConversionOutcome::Kind::Cancelled);

    runner.start(request(letter));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 120'000);
    const ConversionOutcome encoded = outcomeAt(finished, 1);
    QCOMPARE(encoded.kind, ConversionOutcome::Kind::Converted);
    QVERIFY(decodeEnded->load());

    // Every piece, decoded alone, gives its part of the letter.
    const auto parts = SplitIntoParts(letter);
    QVERIFY(parts.size() >= 7);
    QCOMPARE(encoded.pieces, parts.size());
    const Connected connected;
    std::size_t start = 0;
    for (const auto part : parts) {
        const std::size_t end = std::min(encoded.text.find(u"\n\n", start), encoded.text.size());
        const std::u16string piece = encoded.text.substr(start, end - start);
        QVERIFY2(piece.size() > kHeaderLength, "a bare header in place of a piece");
        QVERIFY(DecryptData(piece, u"pw") == part);
        start = end + 2;
    }
    QCOMPARE(ConversionRunner::workersLeftBehind(), 0);
}

}  // namespace quendavir::testing

QUENDAVIR_WINDOW_TEST_MAIN(quendavir::testing::ConversionRunnerTest)
#include "conversion_runner_test.moc"
