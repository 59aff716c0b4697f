// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of --help and --version.
#pragma once

#include <string>

namespace quendavir::cli {

std::string HelpText();
std::string VersionText();

}  // namespace quendavir::cli
