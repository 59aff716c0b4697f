// SPDX-License-Identifier: GPL-3.0-or-later
// Our stand-in for the platform's cryptographic provider: the handful of
// operations the crypto module calls, with the platform's names, constants
// and conventions (32-bit handles, 0 for none; non-zero BOOL for success).
// MD5 and RC4 come from nettle. Objects handed out are owned by this layer
// and freed by the matching Destroy/Release call.
#pragma once

#include <cstdint>
#include <optional>

namespace quendavir::provider {

using BOOL = int;
using DWORD = std::uint32_t;
using ALG_ID = std::uint32_t;
using HCRYPTPROV = std::uint32_t;
using HCRYPTHASH = std::uint32_t;
using HCRYPTKEY = std::uint32_t;
using BYTE = std::uint8_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

inline constexpr DWORD PROV_RSA_FULL = 1;
inline constexpr DWORD CRYPT_NEWKEYSET = 8;
inline constexpr ALG_ID CALG_MD5 = 0x8003;
inline constexpr ALG_ID CALG_RC4 = 0x6801;

inline constexpr const char* MS_DEF_PROV_A = "Microsoft Base Cryptographic Provider v1.0";

BOOL CryptAcquireContextA(HCRYPTPROV* phProv, const char* szContainer, const char* szProvider, DWORD dwProvType,
                          DWORD dwFlags);
BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags);
BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash);
BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags);
BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData, DWORD dwFlags, HCRYPTKEY* phKey);
BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen,
                  DWORD dwBufLen);
BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen);
BOOL CryptDestroyKey(HCRYPTKEY hKey);
BOOL CryptDestroyHash(HCRYPTHASH hHash);

// Number of hash, key and context objects alive; lets tests see that every
// object handed out was freed.
std::size_t LiveObjectCount();

// Operations that tests can make fail, to reach the error paths a real
// provider takes on a broken key store or an exhausted handle table.
enum class Operation { CreateHash, HashData, DeriveKey, Encrypt, Decrypt };
// While set, every call of that operation fails. std::nullopt clears it.
void SetFailingOperation(std::optional<Operation> operation);

}  // namespace quendavir::provider
