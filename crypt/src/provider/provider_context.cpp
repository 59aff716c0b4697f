// SPDX-License-Identifier: GPL-3.0-or-later
#include "provider_context.h"

#include "key_store.h"

#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include <atomic>

namespace quendavir {
namespace {

constexpr const char* kContainerName = "Quendavir";

// The legacy session's context. Written by ConnectCSP and DisconnectCSP only;
// atomic so that a search on another thread reads it safely.
std::atomic<provider::HCRYPTPROV> hProv{0};

// A new context on the container; 0 when none can be had.
provider::HCRYPTPROV acquire() {
    using namespace provider;
    HCRYPTPROV handle = 0;
    // Create first, open second, on every call: after the first run the
    // container exists, so the first attempt fails and the second succeeds.
    if (CryptAcquireContextA(&handle, kContainerName, MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET) ||
        CryptAcquireContextA(&handle, kContainerName, MS_DEF_PROV_A, PROV_RSA_FULL, 0))
        return handle;
    return 0;
}

}  // namespace

provider::HCRYPTPROV detail::CurrentContext() noexcept {
    return hProv.load(std::memory_order_acquire);
}

bool ConnectCSP() {
    using namespace provider;
    if (const HCRYPTPROV handle = acquire()) {
        // A context left over from a missed DisconnectCSP is released, not leaked.
        if (HCRYPTPROV previous = hProv.exchange(handle)) CryptReleaseContext(previous, 0);
        return true;
    }
    DisconnectCSP();
    ReportError(kConnectFailedMessage);
    return false;
}

void DisconnectCSP() {
    if (provider::HCRYPTPROV handle = hProv.exchange(0)) provider::CryptReleaseContext(handle, 0);
}

std::string KeyStoreFolder() {
    const auto folder = provider::KeyStoreDirectory();
    return folder ? folder->string() : std::string("(no home folder: set XDG_DATA_HOME or HOME)");
}

std::string KeyStoreFailureReason() {
    return provider::ContainerFailureReason();
}

bool IsConnected() noexcept {
    return detail::CurrentContext() != 0;
}

ProviderContext::ProviderContext() : handle_(acquire()) {
    if (handle_ != 0) return;
    ReportError(kConnectFailedMessage);
    const std::filesystem::path atFault = provider::ContainerFailureFolder();
    throw KeyStoreError(atFault.empty() ? KeyStoreFolder() : atFault.string(), KeyStoreFailureReason());
}

ProviderContext::~ProviderContext() {
    provider::CryptReleaseContext(handle_, 0);
}

}  // namespace quendavir
