// SPDX-License-Identifier: GPL-3.0-or-later
// The provider's per-user key store: one file per key container under
// $XDG_DATA_HOME/quendavir/keys/ (default ~/.local/share/quendavir/keys/).
// A container holds no key material; it exists so that a context can be
// acquired on it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendavir::provider {

// The key store folder for this user, or nothing when neither XDG_DATA_HOME
// (absolute) nor a home folder can be found.
std::optional<std::filesystem::path> KeyStoreDirectory();

// Creates the container file exclusively (folders 0700, file 0600).
// False when it exists already or cannot be made. The store's own folders
// and the container are opened without following symbolic links.
bool CreateContainer(std::string_view name);
// True when the container exists as a regular file that can be read;
// anything else (a link, a named pipe, a device) fails at once.
bool OpenContainer(std::string_view name);

// Why the last CreateContainer and OpenContainer on this thread failed, as
// the system puts it ("Permission denied"); empty when the open succeeded.
std::string ContainerFailureReason();
// The folder at fault in that failure: one of the store's folders (or the
// base above them) that could not be made or opened, else the store's own.
std::filesystem::path ContainerFailureFolder();

}  // namespace quendavir::provider
