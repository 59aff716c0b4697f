// SPDX-License-Identifier: GPL-3.0-or-later
// Provider contexts: the legacy one held between ConnectCSP and
// DisconnectCSP, and the handle inside each ProviderContext.
#pragma once

#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include "provider.h"

namespace quendavir::detail {

// The context of ConnectCSP; 0 when none is held.
provider::HCRYPTPROV CurrentContext() noexcept;

struct ContextAccess {
    static provider::HCRYPTPROV handle(const ProviderContext& context) noexcept { return context.handle_; }
};

}  // namespace quendavir::detail
