// The counter search of EncryptData: the smallest counter whose cipher text
// holds no CR, LF, NUL or TAB.
#pragma once

#include <quendavir/crypt.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quendavir::detail {

constexpr bool IsForbiddenByte(std::uint8_t byte) noexcept {
    return byte == 0 || byte == 9 || byte == 10 || byte == 13;
}

// The counter as it follows the password in a key text: decimal, no leading
// zeros, a minus sign only for a negative counter.
std::string CounterDigits(std::int32_t counter);

// The key text for a counter: the password followed by the counter's digits.
std::u16string KeyText(std::u16string_view password, std::int32_t counter);

// True when a cipher text holds CR, LF, NUL or TAB, which an encoded text may not.
bool HoldsForbiddenCharacter(std::u16string_view cipher) noexcept;

// The search engine EncryptData uses, on code-page bytes. Throws
// ConversionError when no counter below `limit` passes and SearchCancelled on
// a stop request. Only tests pass a smaller limit.
std::int32_t FindCounter(std::string_view password, std::string_view data, const SearchControl& control,
                         std::int32_t limit = kSearchLimit);

// The straight search: one full EncryptDecrypt per counter, through the
// provider context, as the format was first defined. The engine is tested
// and measured against it. Needs a held context.
std::int32_t ReferenceFindCounter(std::u16string_view data, std::u16string_view password,
                                  const SearchControl& control, std::int32_t limit = kSearchLimit);

// Passes progress to SearchControl::progress no more often than every
// kInterval, and always at the end.
class ProgressThrottle {
public:
    static constexpr std::chrono::milliseconds kInterval{100};

    explicit ProgressThrottle(const SearchControl& control) : control_(control) {}
    void update(std::uint64_t tried);
    void finish(std::uint64_t tried);

private:
    const SearchControl& control_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace quendavir::detail
