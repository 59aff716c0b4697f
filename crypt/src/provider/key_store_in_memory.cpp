// SPDX-License-Identifier: GPL-3.0-or-later
// The key store of the WebAssembly module: the web page stores nothing, so
// its containers live in the module's memory for as long as the page is open.
// A container holds no key material either way; it exists so that a context
// can be acquired on it, and behaves as the file store does: created once,
// opened after.
#include "key_store.h"

#include <mutex>
#include <set>

namespace quendavir::provider {
namespace {

std::mutex storeMutex;
std::set<std::string, std::less<>> containers;

}  // namespace

std::optional<std::filesystem::path> KeyStoreDirectory() {
    return std::nullopt;
}

bool CreateContainer(std::string_view name) {
    std::lock_guard lock(storeMutex);
    return containers.emplace(name).second;
}

bool OpenContainer(std::string_view name) {
    std::lock_guard lock(storeMutex);
    return containers.contains(name);
}

std::filesystem::path ContainerFailureFolder() {
    return {};
}

std::string ContainerFailureReason() {
    return {};
}

}  // namespace quendavir::provider
