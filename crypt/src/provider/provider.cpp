// SPDX-License-Identifier: GPL-3.0-or-later
#include "provider.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "key_store.h"
#include "shared/rc4_key.h"

namespace quendavir::provider {
namespace {

struct Context {};

struct Hash {
    HCRYPTPROV owner;
    md5_ctx state;
    bool finished;  // a key was derived from it; it takes no more data
};

struct Key {
    detail::Rc4Key key;
    arcfour_ctx state;
};

using Object = std::variant<Context, Hash, Key>;

class ObjectTable {
public:
    std::mutex mutex;

    std::uint32_t add(Object object) {
        do {
            ++next_;
        } while (next_ == 0 || objects_.contains(next_));
        objects_.emplace(next_, std::move(object));
        return next_;
    }

    template <typename T>
    T* find(std::uint32_t handle) {
        auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : std::get_if<T>(&it->second);
    }

    template <typename T>
    bool remove(std::uint32_t handle) {
        T* object = find<T>(handle);
        if (!object) return false;
        detail::Wipe(*object);
        objects_.erase(handle);
        return true;
    }

    std::size_t size() const { return objects_.size(); }

private:
    std::unordered_map<std::uint32_t, Object> objects_;
    std::uint32_t next_ = 0;
};

ObjectTable& table() {
    static ObjectTable instance;
    return instance;
}

std::atomic<int> failingOperation{-1};

bool failing(Operation operation) {
    return failingOperation.load(std::memory_order_relaxed) == static_cast<int>(operation);
}

void restartStream(Key& key) {
    arcfour_set_key(&key.state, key.key.size(), key.key.data());
}

BOOL cipher(Operation operation, HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData,
            const DWORD* pdwDataLen) {
    if (failing(operation) || hHash != 0 || dwFlags != 0 || !pdwDataLen || (*pdwDataLen && !pbData)) return FALSE;
    std::lock_guard lock(table().mutex);
    Key* key = table().find<Key>(hKey);
    if (!key) return FALSE;
    // RC4 is its own inverse: enciphering and deciphering are the same pass.
    arcfour_crypt(&key->state, *pdwDataLen, pbData, pbData);
    // Closing a message starts the key stream anew for the next one.
    if (Final) restartStream(*key);
    return TRUE;
}

}  // namespace

BOOL CryptAcquireContextA(HCRYPTPROV* phProv, const char* szContainer, const char* szProvider, DWORD dwProvType,
                          DWORD dwFlags) {
    if (!phProv || !szContainer || !szProvider) return FALSE;
    if (std::string_view(szProvider) != MS_DEF_PROV_A || dwProvType != PROV_RSA_FULL) return FALSE;
    bool acquired;
    if (dwFlags == CRYPT_NEWKEYSET)
        acquired = CreateContainer(szContainer);
    else if (dwFlags == 0)
        acquired = OpenContainer(szContainer);
    else
        return FALSE;
    if (!acquired) return FALSE;
    std::lock_guard lock(table().mutex);
    *phProv = table().add(Context{});
    return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
    if (dwFlags != 0) return FALSE;
    std::lock_guard lock(table().mutex);
    return table().remove<Context>(hProv) ? TRUE : FALSE;
}

BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash) {
    if (failing(Operation::CreateHash) || !phHash || Algid != CALG_MD5 || hKey != 0 || dwFlags != 0) return FALSE;
    std::lock_guard lock(table().mutex);
    if (!table().find<Context>(hProv)) return FALSE;
    Hash hash{hProv, {}, false};
    md5_init(&hash.state);
    *phHash = table().add(hash);
    detail::Wipe(hash);
    return TRUE;
}

BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags) {
    if (failing(Operation::HashData) || dwFlags != 0 || (dwDataLen && !pbData)) return FALSE;
    std::lock_guard lock(table().mutex);
    Hash* hash = table().find<Hash>(hHash);
    if (!hash || hash->finished) return FALSE;
    md5_update(&hash->state, dwDataLen, pbData);
    return TRUE;
}

BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData, DWORD dwFlags, HCRYPTKEY* phKey) {
    if (failing(Operation::DeriveKey) || !phKey || Algid != CALG_RC4 || dwFlags != 0) return FALSE;
    std::lock_guard lock(table().mutex);
    if (!table().find<Context>(hProv)) return FALSE;
    Hash* hash = table().find<Hash>(hBaseData);
    if (!hash || hash->owner != hProv) return FALSE;
    // md5_digest resets its context, so the digest is taken from a copy: the
    // hash keeps its value, as a finished hash object does.
    md5_ctx copy = hash->state;
    detail::Md5Digest digest;
    md5_digest(&copy, digest.size(), digest.data());
    hash->finished = true;
    Key key{detail::DeriveRc4Key(digest), {}};
    restartStream(key);
    *phKey = table().add(key);
    detail::Wipe(copy);
    detail::Wipe(digest);
    detail::Wipe(key);
    return TRUE;
}

BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen,
                  DWORD dwBufLen) {
    // A stream cipher needs no room beyond the data.
    if (pdwDataLen && dwBufLen < *pdwDataLen) return FALSE;
    return cipher(Operation::Encrypt, hKey, hHash, Final, dwFlags, pbData, pdwDataLen);
}

BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen) {
    return cipher(Operation::Decrypt, hKey, hHash, Final, dwFlags, pbData, pdwDataLen);
}

BOOL CryptDestroyKey(HCRYPTKEY hKey) {
    std::lock_guard lock(table().mutex);
    return table().remove<Key>(hKey) ? TRUE : FALSE;
}

BOOL CryptDestroyHash(HCRYPTHASH hHash) {
    std::lock_guard lock(table().mutex);
    return table().remove<Hash>(hHash) ? TRUE : FALSE;
}

std::size_t LiveObjectCount() {
    std::lock_guard lock(table().mutex);
    return table().size();
}

void SetFailingOperation(std::optional<Operation> operation) {
    failingOperation.store(operation ? static_cast<int>(*operation) : -1, std::memory_order_relaxed);
}

}  // namespace quendavir::provider
