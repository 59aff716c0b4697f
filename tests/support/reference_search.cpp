// SPDX-License-Identifier: GPL-3.0-or-later
#include "reference_search.h"

#include "envelope/key_text.h"
#include "search/counter_search.h"

namespace quendavir::detail {
namespace {

// Tries between looks at the clock and the stop token.
constexpr std::uint32_t kCheckEvery = 256;

}  // namespace

// Counters are tried in increasing order, each with a full EncryptDecrypt under KeyText(password,
// counter), so the result is the smallest counter whose output holds no forbidden character.
std::int32_t ReferenceFindCounter(std::u16string_view data, std::u16string_view password, const SearchControl& control,
                                  std::int32_t limit) {
    ProgressThrottle progress(control);
    const std::u16string text(data);
    for (std::int32_t counter = 0; counter < limit; ++counter) {
        // The check also runs at counter 0, so a stop that is already requested ends the search
        // before the first try.
        if (counter % kCheckEvery == 0) {
            if (control.stop.stop_requested()) throw SearchCancelled();
            progress.update(static_cast<std::uint64_t>(counter));
        }
        if (!HoldsForbiddenCharacter(EncryptDecrypt(text, KeyText(password, counter), true))) {
            // counter + 1 is the number of counters tried, 0 included.
            progress.finish(static_cast<std::uint64_t>(counter) + 1);
            return counter;
        }
    }
    // All `limit` counters failed, so progress reports all of them done before the error is
    // thrown.
    progress.finish(static_cast<std::uint64_t>(limit));
    throw ConversionError();
}

}  // namespace quendavir::detail
