// SPDX-License-Identifier: GPL-3.0-or-later
// The crypto module's one provider context, held between ConnectCSP and DisconnectCSP.
#pragma once

#include "provider.h"

namespace quendavir::detail {

// 0 when no context is held.
provider::HCRYPTPROV CurrentContext() noexcept;

}  // namespace quendavir::detail
