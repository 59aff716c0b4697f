// SPDX-License-Identifier: GPL-3.0-or-later
// Counters tried per second: the straight search through the cipher core,
// a plain nettle loop with early exit, and the search engine with the kernels
// the process chose (one thread and all threads) on texts of 200, 1,000 and
// 5,000 characters, and with every pair of kernels on 1,000. Ends with the
// kernel choice and its timings, and a table of rates, ratios and cycles per try.
//
// Each benchmark iteration is one search under a fresh password ("pw" and
// the iteration number) with a counter limit. Texts of 1,000 and 5,000
// characters almost never pass within the limit, so an iteration tries a
// fixed number of counters; a text of 200 characters passes after about 23
// counters, so its figure includes what starting a search costs.
//
// Pieces/10000 encodes a letter of 10,000 characters in pieces, as
// `quendavir-cli encode --pieces` does, with every thread: seconds per text,
// pieces per text, and counters tried per second over the whole text.
#include <benchmark/benchmark.h>
#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "reference_search.h"
#include "search/counter_search.h"
#include "search/kernel_choice.h"
#include "search/key_stream_check.h"
#include "search/md5_lanes.h"
#include "search/rc4_search_kernel.h"
#include "shared/rc4_key.h"

namespace {

using namespace quendavir;

constexpr std::size_t kLengths[] = {200, 1000, 5000};

std::u16string sampleText(std::size_t length) {
    std::u16string text;
    unsigned seed = static_cast<unsigned>(length);
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += SystemCodePage().toChar(static_cast<std::uint8_t>(seed >> 16));
    }
    return text;
}

std::u16string password(std::int64_t iteration) {
    return u"pw" + ToUtf16(std::to_string(iteration));
}

// Runs searches until the benchmark's time is up and reports tries per second.
double processCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Reports tries per second of wall time and per second of CPU time summed
// over all threads; the second does not depend on what else the machine runs.
template <typename Search>
void measure(benchmark::State& state, Search search) {
    std::uint64_t tried = 0;
    double cpuSeconds = 0;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        std::uint64_t last = 0;
        SearchControl control;
        control.progress = [&](std::uint64_t n) { last = n; };
        control.threads = static_cast<unsigned>(state.range(1));
        const double cpuStart = processCpuSeconds();
        try {
            benchmark::DoNotOptimize(search(password(iteration++), control));
        } catch (const ConversionError&) {
        }
        cpuSeconds += processCpuSeconds() - cpuStart;
        tried += last;
    }
    state.counters["tries_per_second"] = benchmark::Counter(static_cast<double>(tried), benchmark::Counter::kIsRate);
    state.counters["tries_per_cpu_second"] = static_cast<double>(tried) / cpuSeconds;
}

// The limit per search: large enough that one search takes a good fraction
// of a second, small enough for the slow searches to finish.
std::int32_t limitFor(std::size_t length, bool fast) {
    if (!fast) return length >= 5000 ? 500 : 3000;
    return 2'000'000;
}

void Reference(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    const std::u16string data = sampleText(length);
    measure(state, [&](const std::u16string& pw, const SearchControl& control) {
        return detail::ReferenceFindCounter(data, pw, control, limitFor(length, false));
    });
}

// The search loop on nettle's MD5 and RC4 with the early exit, one thread:
// what the hand-written kernels are measured against.
std::int32_t nettleSearch(const std::string& pw, const std::string& data, const SearchControl& control,
                          std::int32_t limit) {
    detail::ProgressThrottle progress(control);
    for (std::int32_t counter = 0; counter < limit; ++counter) {
        const std::string keyText = pw + std::to_string(counter);
        md5_ctx md5;
        md5_init(&md5);
        md5_update(&md5, keyText.size(), reinterpret_cast<const std::uint8_t*>(keyText.data()));
        detail::Md5Digest digest;
        md5_digest(&md5, digest.size(), digest.data());
        const detail::Rc4Key key = detail::DeriveRc4Key(digest);
        arcfour_ctx rc4;
        arcfour_set_key(&rc4, key.size(), key.data());
        bool clean = true;
        for (char byte : data) {
            std::uint8_t stream = 0;
            arcfour_crypt(&rc4, 1, &stream, &stream);
            if (detail::IsForbiddenByte(static_cast<std::uint8_t>(stream ^ static_cast<std::uint8_t>(byte)))) {
                clean = false;
                break;
            }
        }
        if (clean) {
            progress.finish(static_cast<std::uint64_t>(counter) + 1);
            return counter;
        }
    }
    progress.finish(static_cast<std::uint64_t>(limit));
    throw ConversionError();
}

void NettleLoop(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    const std::string data = SystemCodePage().encode(sampleText(length));
    measure(state, [&](const std::u16string& pw, const SearchControl& control) {
        return nettleSearch(SystemCodePage().encode(pw), data, control, 200'000);
    });
}

void Engine(benchmark::State& state, detail::SearchKernels kernels) {
    if (!detail::Supports(kernels)) {
        state.SkipWithError("this CPU lacks the instruction set");
        return;
    }
    const auto length = static_cast<std::size_t>(state.range(0));
    const std::string data = SystemCodePage().encode(sampleText(length));
    measure(state, [&](const std::u16string& pw, const SearchControl& control) {
        return detail::SearchCounters(SystemCodePage().encode(pw), data, control, limitFor(length, true), kernels);
    });
}

unsigned allThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// A letter: lines of 20 to 70 characters, CR LF line breaks, as the window
// enciphers them.
std::u16string letterText(std::size_t length) {
    std::u16string text;
    unsigned seed = 1;
    std::size_t lineLeft = 40;
    while (text.size() < length) {
        seed = seed * 1103515245u + 12345u;
        if (lineLeft-- == 0) {
            text += u"\r\n";
            lineLeft = 20 + (seed >> 16) % 51;
        } else {
            text += static_cast<char16_t>((seed >> 16) % 7 == 0 ? u' ' : u'a' + (seed >> 16) % 26);
        }
    }
    text.resize(length);
    return text;
}

struct PiecesFigures {
    double secondsPerText = 0;
    double pieces = 0;
};
PiecesFigures piecesFigures;

void Pieces(benchmark::State& state) {
    const std::u16string text = letterText(static_cast<std::size_t>(state.range(0)));
    std::uint64_t tried = 0;
    std::size_t pieces = 0;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        std::uint64_t last = 0;
        PiecesControl control;
        control.progress = [&](const PiecesProgress& p) { last = p.tried; };
        pieces = EncryptPieces(ProviderContext(), text, password(iteration++), control).size();
        tried += last;
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["tries_per_second"] = benchmark::Counter(static_cast<double>(tried), benchmark::Counter::kIsRate);
}

// The kernels alone, per key: 16 MD5 lanes, 16 RC4 key schedules, and the
// key stream over 64 bytes (what a failing try reads on average).
void Md5Kernel(benchmark::State& state, detail::Md5LanesIsa isa) {
    if (!detail::Supports(isa)) {
        state.SkipWithError("this CPU lacks the instruction set");
        return;
    }
    const detail::Md5LanesKernel kernel = detail::Md5LanesFor(isa);
    alignas(64) std::uint32_t lanes[4 * detail::kMd5Lanes] = {};
    alignas(64) std::uint32_t words[detail::kMd5BlockWords * detail::kMd5Lanes] = {};
    for (std::size_t i = 0; i < std::size(words); ++i) words[i] = static_cast<std::uint32_t>(i * 2654435761u);
    for (auto _ : state) {
        kernel(lanes, words);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(detail::kMd5Lanes));
}

constexpr std::size_t kScheduleKeys = 64;

std::vector<detail::Rc4Key> scheduleKeys() {
    std::vector<detail::Rc4Key> keys(kScheduleKeys);
    for (std::size_t k = 0; k < kScheduleKeys; ++k)
        for (std::size_t b = 0; b < detail::kRc4EffectiveKeyBytes; ++b)
            keys[k][b] = static_cast<std::uint8_t>(k * 31 + b * 7 + 1);
    return keys;
}

void Rc4Schedule(benchmark::State& state, detail::Rc4ScheduleIsa isa) {
    if (!detail::Supports(isa)) {
        state.SkipWithError("this CPU lacks the instruction set");
        return;
    }
    std::vector<detail::Rc4Key> keys = scheduleKeys();
    std::vector<detail::Rc4State> states(kScheduleKeys);
    detail::Rc4Scheduler scheduler(isa);
    for (auto _ : state) {
        scheduler.schedule(keys.data(), kScheduleKeys, states.data());
        benchmark::ClobberMemory();
        keys[0][0]++;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kScheduleKeys));
}

// The portable schedule with its x86-64 steps (native) or their C++ twin.
void Rc4ScheduleSteps(benchmark::State& state, detail::ScheduleSteps steps) {
    std::vector<detail::Rc4Key> keys = scheduleKeys();
    std::vector<detail::Rc4State> states(kScheduleKeys);
    for (auto _ : state) {
        detail::ScheduleRc4Keys(keys.data(), kScheduleKeys, states.data(), steps);
        benchmark::ClobberMemory();
        keys[0][0]++;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kScheduleKeys));
}

void KeyStream64(benchmark::State& state) {
    detail::Rc4Key key{1, 2, 3, 4, 5};
    detail::Rc4State fresh;
    detail::ScheduleRc4Keys(&key, 1, &fresh);
    // Bytes the key stream never turns into a forbidden one: the check runs all 64.
    std::uint8_t stream[64];
    detail::Rc4State copy = fresh;
    detail::KeyStream(copy, stream, sizeof stream);
    std::string bytes(64, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(stream[i] ^ 'A');
    const detail::StreamCheckData data(bytes);
    for (auto _ : state) {
        detail::Rc4State s = fresh;
        benchmark::DoNotOptimize(detail::KeyStreamPasses(s, data));
    }
    state.SetItemsProcessed(state.iterations());
}

// A batch of scheduled keys (as many as the engine checks at a time) against
// 1,000 random bytes, as in a failing batch: the streams one at a time, or
// side by side. Includes copying the fresh states, about 2 % of the time.
void StreamChecks(benchmark::State& state, bool sideBySide) {
    constexpr std::size_t kKeys = 64;
    std::vector<detail::Rc4Key> keys(kKeys);
    for (std::size_t k = 0; k < kKeys; ++k)
        for (std::size_t b = 0; b < detail::kRc4EffectiveKeyBytes; ++b)
            keys[k][b] = static_cast<std::uint8_t>(k * 37 + b * 11 + 3);
    std::vector<detail::Rc4State> fresh(kKeys);
    detail::ScheduleRc4Keys(keys.data(), kKeys, fresh.data());
    const detail::StreamCheckData data(SystemCodePage().encode(sampleText(1000)));
    std::vector<detail::Rc4State> states(kKeys);
    for (auto _ : state) {
        std::copy(fresh.begin(), fresh.end(), states.begin());
        if (sideBySide) {
            benchmark::DoNotOptimize(detail::FirstPassingKeyStream(states.data(), kKeys, data));
        } else {
            for (auto& s : states) benchmark::DoNotOptimize(detail::KeyStreamPasses(s, data));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kKeys));
}

void registerAll() {
    benchmark::RegisterBenchmark("Kernel/streams_single", StreamChecks, false);
    benchmark::RegisterBenchmark("Kernel/streams_side_by_side", StreamChecks, true);
    benchmark::RegisterBenchmark("Kernel/md5/portable", Md5Kernel, detail::Md5LanesIsa::Portable);
    benchmark::RegisterBenchmark("Kernel/md5/avx2", Md5Kernel, detail::Md5LanesIsa::Avx2);
    benchmark::RegisterBenchmark("Kernel/md5/avx512", Md5Kernel, detail::Md5LanesIsa::Avx512);
    benchmark::RegisterBenchmark("Kernel/rc4_schedule/portable", Rc4Schedule, detail::Rc4ScheduleIsa::Portable);
    benchmark::RegisterBenchmark("Kernel/rc4_schedule/avx512", Rc4Schedule, detail::Rc4ScheduleIsa::Avx512);
    benchmark::RegisterBenchmark("Kernel/rc4_schedule_steps/native", Rc4ScheduleSteps, detail::ScheduleSteps::Native);
    benchmark::RegisterBenchmark("Kernel/rc4_schedule_steps/cxx", Rc4ScheduleSteps, detail::ScheduleSteps::Portable);
    benchmark::RegisterBenchmark("Kernel/keystream_64", KeyStream64);
    // Each iteration several seconds: a few are enough to see the spread.
    benchmark::RegisterBenchmark("Pieces", Pieces)->Arg(10'000)->Iterations(5)->UseRealTime()->Unit(benchmark::kSecond);
    for (std::size_t length : kLengths) {
        const auto n = static_cast<std::int64_t>(length);
        benchmark::RegisterBenchmark("Reference", Reference)->Args({n, 1})->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("NettleLoop", NettleLoop)->Args({n, 1})->UseRealTime()->Unit(benchmark::kMillisecond);
        // The kernels the process chose (QUENDAVIR_SEARCH_KERNELS forces them).
        for (unsigned threads : {1u, allThreads()}) {
            benchmark::RegisterBenchmark("Engine/chosen", Engine, detail::ChosenSearchKernels().kernels)
                ->Args({n, static_cast<std::int64_t>(threads)})
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    // Every pair of kernels on 1,000 characters, one thread.
    for (detail::SearchKernels kernels : detail::AllSearchKernels())
        benchmark::RegisterBenchmark(("Engine/" + detail::Name(kernels)).c_str(), Engine, kernels)
            ->Args({1000, 1})
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}

// Core clock from a chain of dependent additions, one per cycle, over this
// thread's CPU time (so other load on the machine does not lower it).
double measuredGigahertz() {
#if QUENDAVIR_X86_64
    constexpr long kLoops = 100'000'000;
    std::uint64_t x = 0;
    std::uint64_t one = 1;
    benchmark::DoNotOptimize(one);
    timespec start{};
    timespec end{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for (long i = 0; i < kLoops; ++i) {
        // Register operands: some cores fold additions of small immediates.
        asm volatile(
            "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\t"
            "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0"
            : "+r"(x)
            : "r"(one));
    }
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    const double seconds =
        static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
    return 10.0 * kLoops / seconds / 1e9;
#else
    return 0;
#endif
}

struct Rates {
    double wall = 0;
    double cpu = 0;
};

// Keeps every run's rates for the closing table.
class RateCollector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Rates> rates;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto wall = run.counters.find("tries_per_second");
            const auto cpu = run.counters.find("tries_per_cpu_second");
            if (wall != run.counters.end() && cpu != run.counters.end() && !run.error_occurred)
                rates[run.benchmark_name()] = {wall->second.value, cpu->second.value};
            if (const auto pieces = run.counters.find("pieces"); pieces != run.counters.end() && !run.error_occurred)
                piecesFigures = {run.GetAdjustedRealTime(), pieces->second.value};
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printSummary(const std::map<std::string, Rates>& rates, double gigahertz) {
    if (piecesFigures.pieces > 0)
        std::printf("\nA letter of 10,000 characters in pieces: %.0f pieces, %.1f s per text (%s threads)\n",
                    piecesFigures.pieces, piecesFigures.secondsPerText, std::to_string(allThreads()).c_str());
    const std::string all = std::to_string(allThreads());
    auto get = [&](const std::string& prefix, std::size_t length, const std::string& threads) {
        const auto it = rates.find(prefix + "/" + std::to_string(length) + "/" + threads + "/real_time");
        return it == rates.end() ? Rates{} : it->second;
    };
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\nCounters tried per second of wall time (%s hardware threads)\n", all.c_str());
    std::printf("%6s %12s %12s %12s %12s %9s %9s %9s\n", "chars", "reference", "nettle 1t", "engine 1t",
                ("engine " + all + "t").c_str(), "1t/ref", "all/ref", "all/nettle");
    for (std::size_t length : kLengths) {
        const double ref = get("Reference", length, "1").wall;
        const double nettle = get("NettleLoop", length, "1").wall;
        const double one = get("Engine/chosen", length, "1").wall;
        const double many = get("Engine/chosen", length, all).wall;
        std::printf("%6zu %12.0f %12.0f %12.0f %12.0f %8.1fx %8.1fx %8.1fx\n", length, ref, nettle, one, many,
                    ratio(one, ref), ratio(many, ref), ratio(many, nettle));
    }
    std::printf("\nPer second of CPU time summed over threads; cycles per try at %.2f GHz\n", gigahertz);
    std::printf("%6s %12s %12s %12s %12s %12s %12s\n", "chars", "reference", "nettle 1t", "engine 1t",
                ("engine " + all + "t").c_str(), "cycles ref", "cycles eng");
    for (std::size_t length : kLengths) {
        const double ref = get("Reference", length, "1").cpu;
        const double one = get("Engine/chosen", length, "1").cpu;
        std::printf("%6zu %12.0f %12.0f %12.0f %12.0f %12.0f %12.0f\n", length, ref, get("NettleLoop", length, "1").cpu,
                    one, get("Engine/chosen", length, all).cpu, ratio(gigahertz * 1e9, ref),
                    ratio(gigahertz * 1e9, one));
    }
}

// Which kernels the engine runs, and the timings that chose them.
void printKernelChoice(double gigahertz) {
    const detail::KernelChoice& choice = detail::ChosenSearchKernels();
    std::printf("\nSearch kernels (MD5 + key schedule): %s, %s\n", detail::Name(choice.kernels).c_str(),
                choice.forced ? "forced by QUENDAVIR_SEARCH_KERNELS" : "measured at start");
    if (!choice.note.empty()) std::printf("  %s\n", choice.note.c_str());
    for (const detail::KernelTiming& timing : choice.timings)
        std::printf("  %-18s %7.1f ns per key (%.0f cycles at %.2f GHz): key text, MD5, schedule\n",
                    detail::Name(timing.kernels).c_str(), timing.nanosecondsPerKey,
                    timing.nanosecondsPerKey * gigahertz, gigahertz);
}

}  // namespace

int main(int argc, char** argv) {
    // The straight search needs a provider context; its key container goes
    // to a temporary data home, removed at the end.
    std::string home = (std::filesystem::temp_directory_path() / "quendavir-bench-XXXXXX").string();
    if (!::mkdtemp(home.data())) return 1;
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    if (!ConnectCSP()) {
        std::fprintf(stderr, "cannot connect to the provider\n");
        return 1;
    }
    std::printf("Search kernels: %s\n", detail::Name(detail::ChosenSearchKernels().kernels).c_str());
    registerAll();
    benchmark::Initialize(&argc, argv);
    RateCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    DisconnectCSP();
    std::filesystem::remove_all(home);
    const double gigahertz = measuredGigahertz();
    printKernelChoice(gigahertz);
    printSummary(reporter.rates, gigahertz);
    return 0;
}
