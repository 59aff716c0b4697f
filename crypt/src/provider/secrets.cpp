// SPDX-License-Identifier: GPL-3.0-or-later
// Wiping passwords and keeping them out of core dumps.
#include <quendavir/crypt.h>
#include <quendavir/spread_search.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include "shared/rc4_key.h"

namespace quendavir {

void WipeSecret(std::string& secret) noexcept {
    detail::WipeMemory(secret.data(), secret.capacity());
    secret.clear();
}

void WipeSecret(std::u16string& secret) noexcept {
    detail::WipeMemory(secret.data(), secret.capacity() * sizeof(char16_t));
    secret.clear();
}

void WipeBuffer(void* data, std::size_t size) noexcept {
    detail::WipeMemory(data, size);
}

void ProtectProcessMemory() noexcept {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    // Also covers core handlers that ignore the limit, and ptrace by the same user.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace quendavir
