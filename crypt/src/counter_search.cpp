/*
 * Runs the counter search and the small pieces it is made of. A counter's key is the password
 * followed by the counter's decimal digits, and a counter passes when its cipher text holds no CR,
 * LF, NUL or TAB. FindCounter hands the search to the engine with the kernels chosen for this
 * process. ReferenceFindCounter tries each counter in turn through EncryptDecrypt, reporting
 * through a ProgressThrottle and ending with one finish call.
 */
#include "counter_search.h"

#include "search_engine.h"

namespace quendavir::detail {
namespace {

// Tries between looks at the clock and the stop token.
constexpr std::uint32_t kCheckEvery = 256;

}  // namespace

std::string CounterDigits(std::int32_t counter) {
    return std::to_string(counter);
}

std::u16string KeyText(std::u16string_view password, std::int32_t counter) {
    std::u16string text(password);
    // The digits are ASCII, so widening each one gives the same UTF-16 character: password "pw"
    // with counter 42 gives "pw42".
    for (char digit : CounterDigits(counter)) text += static_cast<char16_t>(digit);
    return text;
}

bool HoldsForbiddenCharacter(std::u16string_view cipher) noexcept {
    for (char16_t c : cipher) {
        if (c == u'\r' || c == u'\n' || c == u'\0' || c == u'\t') return true;
    }
    return false;
}

void ProgressThrottle::update(std::uint64_t tried) {
    if (!control_.progress) return;
    const auto now = std::chrono::steady_clock::now();
    // Reports are skipped until kInterval has passed since the last report, so the callback runs a
    // few times a second at most.
    if (now - last_ < kInterval) return;
    last_ = now;
    control_.progress(tried);
}

void ProgressThrottle::finish(std::uint64_t tried) {
    // The final report is never throttled, so the last count always arrives.
    if (control_.progress) control_.progress(tried);
}

std::int32_t FindCounter(std::string_view password, std::string_view data, const SearchControl& control,
                         std::int32_t limit) {
    return SearchCounters(password, data, control, limit, BestMd5LanesIsa(), BestRc4ScheduleIsa());
}

std::int32_t ReferenceFindCounter(std::u16string_view data, std::u16string_view password,
                                  const SearchControl& control, std::int32_t limit) {
    ProgressThrottle progress(control);
    const std::u16string text(data);
    for (std::int32_t counter = 0; counter < limit; ++counter) {
        // The stop token and the clock are looked at only once every 256 counters, at 0, 256, 512
        // and so on.
        if (counter % kCheckEvery == 0) {
            if (control.stop.stop_requested()) throw SearchCancelled();
            progress.update(static_cast<std::uint64_t>(counter));
        }
        if (!HoldsForbiddenCharacter(EncryptDecrypt(text, KeyText(password, counter), true))) {
            // The count includes the passing counter, so a pass at counter 0 reports 1 tried.
            progress.finish(static_cast<std::uint64_t>(counter) + 1);
            return counter;
        }
    }
    // Every counter below limit failed: the full count is reported before ConversionError.
    progress.finish(static_cast<std::uint64_t>(limit));
    throw ConversionError();
}

}  // namespace quendavir::detail
