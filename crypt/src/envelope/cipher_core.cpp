// SPDX-License-Identifier: GPL-3.0-or-later
// EncryptDecrypt: one text through MD5, key derivation and RC4 with a provider context.
#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include <algorithm>
#include <string>

#include "envelope/cipher.h"
#include "provider/provider_context.h"
#include "shared/rc4_key.h"

namespace quendavir {
namespace {

using namespace provider;

// Characters enciphered between two looks at the stop request: about 0.2 ms
// of RC4 and table look-ups.
constexpr std::size_t kStretch = 64 * 1024;

// Frees the key before the hash, as every provider object is freed in the
// call that made it, and wipes the key text's bytes.
class CipherObjects {
public:
    HCRYPTHASH hash = 0;
    HCRYPTKEY key = 0;
    std::string keyBytes;

    ~CipherObjects() {
        if (key) CryptDestroyKey(key);
        if (hash) CryptDestroyHash(hash);
        detail::WipeMemory(keyBytes.data(), keyBytes.size());
    }
};

}  // namespace

bool detail::CipherRange(HCRYPTPROV context, const char16_t* from, std::size_t length, char16_t* to, std::u16string Key,
                         bool Encrypt, std::stop_token stop) {
    const WipeOnExit wipeKey(Key);
    if (context == 0) {
        ReportError("Not connected to CSP");
        return false;
    }
    const CodePage& codePage = SystemCodePage();
    CipherObjects objects;
    objects.keyBytes = codePage.encode(Key, TextRole::Password);

    // Each failing step reports its message and the later steps go on, as
    // the provider's callers expect; the first failure is then raised, so a
    // text that was not enciphered never passes for one that was.
    const char* failure = nullptr;
    const auto step = [&failure](BOOL ok, const char* message) {
        if (ok) return;
        ReportError(message);
        if (!failure) failure = message;
    };

    step(CryptCreateHash(context, CALG_MD5, 0, 0, &objects.hash), "Error during CryptCreateHash!");
    step(CryptHashData(objects.hash, reinterpret_cast<const BYTE*>(objects.keyBytes.data()),
                       static_cast<DWORD>(objects.keyBytes.size()), 0),
         "Error during CryptHashData.");
    step(CryptDeriveKey(context, CALG_RC4, objects.hash, 0, &objects.key), "Error during CryptDeriveKey!");

    // The key stream runs on across stretches until the last closes the
    // message; each stretch goes to bytes and back, to its place at `to`.
    std::string bytes;
    std::size_t start = 0;
    bool last = false;
    while (!last) {
        if (stop.stop_requested()) throw SearchCancelled();
        const std::size_t stretch = std::min(kStretch, length - start);
        last = start + stretch == length;
        try {
            bytes = codePage.encode(std::u16string_view(from + start, stretch), TextRole::Data);
        } catch (const UnrepresentableCharacterError& e) {
            throw UnrepresentableCharacterError(e.role(), e.character(), start + e.position(), e.codePage());
        }
        DWORD done = static_cast<DWORD>(bytes.size());
        auto* data = reinterpret_cast<BYTE*>(bytes.data());
        if (Encrypt)
            step(CryptEncrypt(objects.key, 0, last, 0, data, &done, done), "Error during CryptEncrypt.");
        else
            step(CryptDecrypt(objects.key, 0, last, 0, data, &done), "Error during CryptDecrypt.");
        if (failure) break;
        const std::u16string back = codePage.decode(std::string_view(bytes).substr(0, done));
        std::copy(back.begin(), back.end(), to + start);
        start += stretch;
    }
    if (failure)
        throw CipherError(std::string("The text could not be converted: the cipher failed (") + failure + ").");
    return true;
}

std::u16string detail::Cipher(HCRYPTPROV context, std::u16string Data, std::u16string Key, bool Encrypt,
                              std::stop_token stop) {
    if (!CipherRange(context, Data.data(), Data.size(), Data.data(), std::move(Key), Encrypt, std::move(stop)))
        return {};
    return Data;
}

std::u16string EncryptDecrypt(std::u16string Data, std::u16string Key, bool Encrypt) {
    return detail::Cipher(detail::CurrentContext(), std::move(Data), std::move(Key), Encrypt);
}

}  // namespace quendavir
