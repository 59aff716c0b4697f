// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding arbitrary texts under arbitrary passwords and code pages, header
// reading included. A decode either gives a text of the cipher part's length,
// which enciphers back to that cipher part, or throws one of the library's
// own errors; a short text that encodes decodes back.
#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include "fuzz_support.h"

using namespace quendavir;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ConnectInTemporaryKeyStore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz::Input input(bytes, size);
    const auto& pages = CodePage::supported();
    SetSystemCodePage(pages[input.byte() % pages.size()]);
    const bool alsoEncode = input.byte() & 1;
    const std::size_t passwordLength = input.byte() % 40;
    std::u16string password;
    for (std::size_t i = 0; i < passwordLength; ++i) password += SystemCodePage().toChar(input.byte());
    const std::u16string text = input.restAsUtf16();

    // Decoding as pieces in place gives what decoding a copy does; with a
    // stop requested first (one bit of the input), SearchCancelled or, for a
    // text judged before the first look, that error: never a partial text.
    try {
        const std::u16string whole = DecryptPieces(fuzz::Context(), text, password);
        std::stop_source stop;
        if (alsoEncode) stop.request_stop();
        try {
            fuzz::Check(DecryptPiecesInPlace(fuzz::Context(), std::u16string(text), password, stop.get_token()) == whole,
                        "decoding in place differs");
        } catch (const SearchCancelled&) {
            fuzz::Check(alsoEncode, "cancelled without a stop request");
        }
    } catch (const Error&) {
    }

    try {
        const std::u16string decoded = DecryptData(text, password);
        fuzz::Check(decoded.size() == text.size() - kHeaderLength, "decoded length differs from the cipher part");
        const std::int32_t counter = HeaderToCounter(text);
        const std::u16string again = EncryptDecrypt(decoded, password + ToUtf16(std::to_string(counter)), true);
        fuzz::Check(again == text.substr(kHeaderLength), "deciphered text does not encipher back");
    } catch (const Error&) {
        // The library's typed errors are the documented outcomes; anything else escapes and crashes.
    }

    // Encoding is tried on short texts only, whose searches end in a few tries.
    if (alsoEncode && text.size() <= 64) {
        try {
            const std::u16string encoded = EncryptData(text, password);
            for (char16_t c : encoded)
                fuzz::Check(c != u'\r' && c != u'\n' && c != u'\t' && c != u'\0',
                            "encoded text holds a forbidden character");
            fuzz::Check(DecryptData(encoded, password) == text, "encoded text does not decode back");
        } catch (const UnrepresentableCharacterError&) {
        }
    }
    return 0;
}
