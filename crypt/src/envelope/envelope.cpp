// SPDX-License-Identifier: GPL-3.0-or-later
// The encoded text: an 8-character header carrying the counter, then the cipher text.
#include <quendavir/crypt.h>
#include <quendavir/legacy.h>
#include <quendavir/spread_search.h>

#include <stdexcept>

#include "envelope/cipher.h"
#include "envelope/encode_with_counter.h"
#include "envelope/key_text.h"
#include "provider/provider_context.h"
#include "search/counter_search.h"
#include "shared/rc4_key.h"

namespace quendavir {

// Each counter digit is added to the matching character of kHeaderWord, from the last position
// back, so unused leading positions keep the word's own character; for counter 42 the last two
// positions get +2 and +4 and the rest +0.
std::u16string CounterToHeader(std::int32_t Counter) {
    if (Counter < 0 || Counter > kSearchLimit) throw std::out_of_range("CounterToHeader: counter out of range");
    std::u16string header(kHeaderWord);
    for (std::size_t i = kHeaderLength; i-- > 0;) {
        header[i] = static_cast<char16_t>(header[i] + Counter % 10);
        Counter /= 10;
    }
    return header;
}

// Reverses CounterToHeader: each code-page byte minus the matching header-word character gives one
// digit, so the word plus 0,…,0,4,2 reads back as 42. Characters past the header are ignored.
std::int32_t HeaderToCounter(std::u16string_view Header) {
    if (Header.size() < kHeaderLength) throw TextTooShortError(Header.size());
    const std::string bytes = SystemCodePage().encode(Header.substr(0, kHeaderLength));
    // Any eight characters give a number; with byte codes the value stays
    // within -775,617,898 .. 2,057,715,407.
    std::int64_t value = 0;
    for (std::size_t i = 0; i < kHeaderLength; ++i)
        value = value * 10 + (static_cast<std::uint8_t>(bytes[i]) - static_cast<std::int64_t>(kHeaderWord[i]));
    return static_cast<std::int32_t>(value);
}

// Finds the counter on code-page bytes, then enciphers the UTF-16 Data once more with that counter
// to build the encoded text.
std::u16string detail::Encipher(provider::HCRYPTPROV context, std::u16string Data, std::u16string Password,
                                const SearchControl& control) {
    const WipeOnExit wipePassword(Password);
    const CodePage& codePage = SystemCodePage();
    // Both texts are checked before any work: a character that cannot be
    // written would not come back, or would weaken the password.
    std::string data = codePage.encode(Data, TextRole::Data);
    std::string password = codePage.encode(Password, TextRole::Password);
    const WipeOnExit wipePasswordBytes(password);

    // With no context the cipher core gives an empty text, which passes at
    // counter 0: the bare header, as the legacy program gives.
    const std::int32_t counter = context != 0 ? FindCounter(password, data, control) : 0;
    // The byte copy of Data is freed before the final cipher pass, so that a long text does not
    // lie in memory twice during it.
    std::string().swap(data);
    return EncodeWithCounter(context, std::move(Data), Password, counter, control.stop);
}

// Runs the full cipher for the given counter and checks its output again. The search and this pass
// must agree; otherwise CipherError is thrown instead of returning a text that holds a forbidden
// character.
std::u16string detail::EncodeWithCounter(provider::HCRYPTPROV context, std::u16string Data,
                                         std::u16string_view Password, std::int32_t counter, std::stop_token stop) {
    const std::u16string cipher = Cipher(context, std::move(Data), KeyText(Password, counter), true, std::move(stop));
    // Clears the stack frames that the cipher calls left below this one.
    WipeStackBelow();
    if (HoldsForbiddenCharacter(cipher))
        throw CipherError("The text could not be converted: the cipher gave a text the search had not found.");
    return CounterToHeader(counter) + cipher;
}

// Public form for a ProviderContext; it runs with no stop token.
std::u16string EncodeWithCounter(const ProviderContext& context, std::u16string Data, std::u16string_view Password,
                                 std::int32_t counter) {
    return detail::EncodeWithCounter(detail::ContextAccess::handle(context), std::move(Data), Password, counter);
}

std::u16string detail::Decipher(provider::HCRYPTPROV context, std::u16string Data, std::u16string_view Password,
                                std::stop_token stop) {
    if (Data.size() < kHeaderLength) throw TextTooShortError(Data.size());
    const std::int32_t counter = HeaderToCounter(Data);
    // Drops the header in place before deciphering the rest under Password followed by the
    // counter's digits.
    Data.erase(0, kHeaderLength);  // in place: a long text is not copied
    return Cipher(context, std::move(Data), KeyText(Password, counter), false, std::move(stop));
}

std::size_t detail::DecipherInPlace(provider::HCRYPTPROV context, char16_t* text, std::size_t length,
                                    std::u16string_view Password, std::stop_token stop) {
    if (length < kHeaderLength) throw TextTooShortError(length);
    const std::int32_t counter = HeaderToCounter(std::u16string_view(text, kHeaderLength));
    const std::size_t cipherLength = length - kHeaderLength;
    // Reads the cipher text from just after the header and writes it from the header's start. A
    // return of 0 means there was no context, which CipherRange has already reported.
    if (!CipherRange(context, text + kHeaderLength, cipherLength, text, KeyText(Password, counter), false,
                     std::move(stop)))
        return 0;
    return cipherLength;
}

std::u16string EncryptData(std::u16string Data, std::u16string Password, const SearchControl& control) {
    return detail::Encipher(detail::CurrentContext(), std::move(Data), std::move(Password), control);
}

std::u16string DecryptData(std::u16string Data, std::u16string Password) {
    const WipeOnExit wipePassword(Password);
    if (Data.size() < kHeaderLength) throw TextTooShortError(Data.size());
    const CodePage& codePage = SystemCodePage();
    // Both texts are checked against the code page before anything is deciphered.
    codePage.check(Data, TextRole::Data);
    codePage.check(Password, TextRole::Password);
    std::u16string text = detail::Decipher(detail::CurrentContext(), std::move(Data), Password, {});
    detail::WipeStackBelow();
    return text;
}

}  // namespace quendavir
