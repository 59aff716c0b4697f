// SPDX-License-Identifier: GPL-3.0-or-later
// The search engine against the straight search, its thread counts, kernels,
// progress and stop.
#include <gtest/gtest.h>
#include <pthread.h>
#include <quendavir/legacy.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <ostream>
#include <system_error>
#include <thread>
#include <vector>

#include "reference_search.h"
#include "search/counter_search.h"
#include "test_support.h"

namespace quendavir {
namespace detail {

// Kernel names in test reports.
void PrintTo(const SearchKernels& kernels, std::ostream* out) {
    *out << Name(kernels);
}

}  // namespace detail

namespace {

using testing::Connected;

std::u16string sampleText(std::size_t length, unsigned seed) {
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += SystemCodePage().toChar(static_cast<std::uint8_t>(seed >> 16));
    }
    return text;
}

struct SearchCase {
    std::u16string data;
    std::u16string password;
};

// Empty texts and passwords, passwords around the 55- and 64-byte MD5 block
// limits and beyond two blocks, and the known answers whose counters run to
// tens of thousands.
std::vector<SearchCase> searchCases() {
    std::vector<SearchCase> cases = {
        {u"", u""},
        {u"x", u""},
        {u"", u"password"},
        {sampleText(50, 1), u"pw"},
        {sampleText(300, 2), u"\u00e9t\u00e9"},
        {sampleText(500, 3), u"a much longer password!"},
        {sampleText(250, 6), std::u16string(55, u'p')},
        {sampleText(250, 7), std::u16string(60, u'q')},
        {sampleText(250, 8), std::u16string(64, u'r')},
        {sampleText(250, 9), std::u16string(130, u's')},
    };
    for (const auto& v : testing::LoadVectors("envelope.jsonl")) {
        if (v.at("counter").get<int>() >= 1000)
            cases.push_back({testing::Text(v, "data"), testing::Text(v, "password")});
    }
    return cases;
}

std::string bytes(const std::u16string& text, TextRole role = TextRole::Data) {
    return SystemCodePage().encode(text, role);
}

std::int32_t engine(const SearchCase& c, unsigned threads,
                    detail::SearchKernels kernels = detail::ChosenSearchKernels().kernels) {
    SearchControl control;
    control.threads = threads;
    return detail::SearchCounters(bytes(c.password, TextRole::Password), bytes(c.data), control, kSearchLimit, kernels);
}

TEST(CounterSearch, EngineAgreesWithTheStraightSearchForEveryThreadCount) {
    Connected connected;
    const auto cases = searchCases();
    ASSERT_GE(cases.size(), 13u);  // the long known answers are among them
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.password) + " / " + std::to_string(c.data.size()));
        const std::int32_t expected = detail::ReferenceFindCounter(c.data, c.password, {});
        EXPECT_EQ(detail::FindCounter(bytes(c.password, TextRole::Password), bytes(c.data), {}), expected);
        for (unsigned threads : {1u, 2u, 3u, 8u}) EXPECT_EQ(engine(c, threads), expected) << threads << " threads";
    }
}

// Out of memory for a thread's stack (or of processes), the search goes on
// with the threads it could start, down to the calling thread alone, and finds
// the same counter. In a child whose address space is capped just above what
// it uses, so that no thread can start.
TEST(CounterSearch, NoThreadToStartLeavesTheSearchToTheCallingThread) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' runtime needs address space beyond the cap";
#endif
    const auto cases = searchCases();
    const auto longest = std::max_element(cases.begin(), cases.end(),
                                          [](const auto& a, const auto& b) { return engine(a, 1) < engine(b, 1); });
    const std::int32_t expected = engine(*longest, 1);
    ASSERT_GT(expected, static_cast<std::int32_t>(detail::kSoloCounters)) << "the workers must be needed";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        // Threads ask for 64 MiB of stack, which the cap leaves no room for (and
        // which no stack the parent cached before the fork offers).
        pthread_attr_t attributes;
        ::pthread_attr_init(&attributes);
        ::pthread_attr_setstacksize(&attributes, 64 * 1024 * 1024);
        ::pthread_setattr_default_np(&attributes);
        const rlim_t cap = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + 2 * 1024 * 1024;
        const rlimit limit{cap, cap};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(10);
        try {
            std::thread([] {}).join();
            ::_exit(11);  // a thread still starts: the test would prove nothing
        } catch (const std::system_error&) {
        }
        try {
            ::_exit(engine(*longest, 4) == expected ? 0 : 12);
        } catch (...) {
            ::_exit(13);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    // An emulator (qemu-user) keeps the guest's address space to itself, so
    // the cap does not stop a thread there.
    if (WEXITSTATUS(status) == 11) GTEST_SKIP() << "a thread starts despite the address-space cap";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 12: another counter, 13: an error";
}

// Every pair of kernels the CPU runs, on two threads, against the portable
// pair on one (which the test above holds to the straight search); a pair the
// CPU lacks is skipped with the reason.
class CounterSearchKernels : public ::testing::TestWithParam<detail::SearchKernels> {};

TEST_P(CounterSearchKernels, FindTheSameCounterAsTheStraightSearch) {
    if (!detail::Supports(GetParam())) GTEST_SKIP() << "this CPU lacks kernels " << detail::Name(GetParam());
    constexpr detail::SearchKernels portable{detail::Md5LanesIsa::Portable, detail::Rc4ScheduleIsa::Portable};
    const auto cases = searchCases();
    for (std::size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(engine(cases[k], 2, GetParam()), engine(cases[k], 1, portable)) << "case " << k;
}

INSTANTIATE_TEST_SUITE_P(EveryPair, CounterSearchKernels, ::testing::ValuesIn(detail::AllSearchKernels()),
                         [](const auto& pair) {
                             std::string name = detail::Name(pair.param);
                             std::replace(name.begin(), name.end(), '+', '_');
                             return name;
                         });

TEST(CounterSearch, ExhaustedSearchRaisesConversionError) {
    Connected connected;
    // 4,000 bytes pass with chance (252/256)^4000, about 1e-27: no counter below the limits does.
    const std::u16string data = sampleText(4000, 4);
    for (std::int32_t limit : {50, 20'000}) {
        for (unsigned threads : {1u, 2u}) {
            std::uint64_t last = 0;
            SearchControl control;
            control.threads = threads;
            control.progress = [&](std::uint64_t tried) { last = tried; };
            EXPECT_THROW(detail::FindCounter("pw", bytes(data), control, limit), ConversionError);
            EXPECT_EQ(last, static_cast<std::uint64_t>(limit));  // every counter, each once
        }
    }
    EXPECT_THROW(detail::ReferenceFindCounter(data, u"pw", {}, 50), ConversionError);
}

// Progress comes from one thread at a time, never falls, and ends at the
// number of counters tried: exactly the winner + 1 with one thread, at least
// that with more.
TEST(CounterSearch, ProgressIsSerialMonotonicAndEndsAtTheTriedCount) {
    const SearchCase c = searchCases().back();  // a long known answer
    const std::int32_t expected = engine(c, 1);
    for (unsigned threads : {1u, 2u, 4u}) {
        std::vector<std::uint64_t> reports;
        std::atomic<int> inside{0};
        bool overlapped = false;
        SearchControl control;
        control.threads = threads;
        control.progress = [&](std::uint64_t tried) {
            if (inside.fetch_add(1) != 0) overlapped = true;
            reports.push_back(tried);
            inside.fetch_sub(1);
        };
        EXPECT_EQ(detail::FindCounter(bytes(c.password, TextRole::Password), bytes(c.data), control), expected);
        EXPECT_FALSE(overlapped);
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        if (threads == 1)
            EXPECT_EQ(reports.back(), static_cast<std::uint64_t>(expected) + 1);
        else
            EXPECT_GE(reports.back(), static_cast<std::uint64_t>(expected) + 1);
    }
}

TEST(CounterSearch, StopRequestCancelsALongSearchAndProgressRises) {
    Connected connected;
    const std::u16string data = sampleText(5000, 5);  // would run through every counter
    std::stop_source stop;
    std::vector<std::uint64_t> reports;
    SearchControl control;
    control.stop = stop.get_token();
    control.progress = [&](std::uint64_t tried) {
        reports.push_back(tried);
        if (reports.size() == 3) stop.request_stop();
    };
    EXPECT_THROW(EncryptData(data, u"pw", control), SearchCancelled);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GT(reports.back(), 0u);
}

// The header promises progress a few times a second at most: reports during
// the search come at least the throttle's interval apart (a little less
// allowed for the moment between the throttle's clock and the report's).
TEST(CounterSearch, ProgressComesAFewTimesASecondAtMost) {
    using Clock = std::chrono::steady_clock;
    const std::string data = bytes(sampleText(5000, 11));  // would run through every counter
    for (unsigned threads : {1u, 2u}) {
        std::stop_source stop;
        std::vector<Clock::time_point> reports;
        const Clock::time_point start = Clock::now();
        SearchControl control;
        control.threads = threads;
        control.stop = stop.get_token();
        control.progress = [&](std::uint64_t) {
            reports.push_back(Clock::now());
            if (reports.back() - start > 6 * detail::ProgressThrottle::kInterval) stop.request_stop();
        };
        EXPECT_THROW(detail::FindCounter("pw", data, control), SearchCancelled);
        // The last report is the one at the end, which comes whenever the search ends.
        ASSERT_GE(reports.size(), 3u);
        Clock::duration closest = Clock::duration::max();
        for (std::size_t i = 1; i + 1 < reports.size(); ++i) closest = std::min(closest, reports[i] - reports[i - 1]);
        EXPECT_GE(closest, detail::ProgressThrottle::kInterval * 3 / 4)
            << reports.size() << " reports, " << threads << " thread(s)";
    }
}

TEST(CounterSearch, StopFromAnotherThreadEndsTheWorkers) {
    const std::string data = bytes(sampleText(5000, 10));
    for (unsigned threads : {1u, 2u, 4u}) {
        std::stop_source stop;
        SearchControl control;
        control.stop = stop.get_token();
        control.threads = threads;
        std::jthread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stop.request_stop();
        });
        EXPECT_THROW(detail::FindCounter("pw", data, control), SearchCancelled);
    }
}

}  // namespace
}  // namespace quendavir
