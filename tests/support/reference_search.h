// SPDX-License-Identifier: GPL-3.0-or-later
// The straight counter search: one full EncryptDecrypt per counter, through
// the provider context, as the format was first defined. The search engine is
// tested and measured against it.
#pragma once

#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include <cstdint>
#include <string_view>

namespace quendavir::detail {

// Needs a held context. Throws ConversionError when no counter below `limit`
// passes and SearchCancelled on a stop request.
std::int32_t ReferenceFindCounter(std::u16string_view data, std::u16string_view password, const SearchControl& control,
                                  std::int32_t limit = kSearchLimit);

}  // namespace quendavir::detail
