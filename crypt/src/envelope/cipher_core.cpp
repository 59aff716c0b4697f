// SPDX-License-Identifier: GPL-3.0-or-later
// EncryptDecrypt: one text through MD5, key derivation and RC4 with the held context.
#include <quendavir/crypt.h>

#include <string>

#include "provider/provider_context.h"
#include "shared/rc4_key.h"

namespace quendavir {
namespace {

using namespace provider;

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

std::u16string EncryptDecrypt(std::u16string Data, std::u16string Key, bool Encrypt) {
    const WipeOnExit wipeKey(Key);
    const HCRYPTPROV context = detail::CurrentContext();
    if (context == 0) {
        ReportError("Not connected to CSP");
        return {};
    }
    const CodePage& codePage = SystemCodePage();
    std::string buffer = codePage.encode(Data, TextRole::Data);
    Data = std::u16string();  // given up before the result is made, so a long text is held twice at most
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

    DWORD length = static_cast<DWORD>(buffer.size());
    auto* bytes = reinterpret_cast<BYTE*>(buffer.data());
    if (Encrypt)
        step(CryptEncrypt(objects.key, 0, TRUE, 0, bytes, &length, length), "Error during CryptEncrypt.");
    else
        step(CryptDecrypt(objects.key, 0, TRUE, 0, bytes, &length), "Error during CryptDecrypt.");

    if (failure) throw CipherError(std::string("The text could not be converted: the cipher failed (") + failure + ").");
    buffer.resize(length);
    return codePage.decode(buffer);
}

}  // namespace quendavir
