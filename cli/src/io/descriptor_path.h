// SPDX-License-Identifier: GPL-3.0-or-later
// Output names that stand for a descriptor the tool already holds.
#pragma once

#include <optional>
#include <string_view>

namespace quendavir::cli {

// The descriptor of this process that `path` names, however it is spelled:
// /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, and every other
// name that leads there (//dev/stdout, /dev/./stdout, /proc/thread-self/fd/N,
// /proc/PID/fd/N with this process's PID, `stdout` in /dev, a link to one of
// these). Nothing for any other path. Such a name is written through the
// open descriptor (appending where it was opened to append), never resolved
// to the file behind it, which a rename would replace; a pipe or socket
// behind it has no name to resolve to at all.
//
// The folders are resolved as the kernel resolves them, and the symbolic
// links at the end followed one by one, until one lies in this process's
// own descriptor folder (/proc/PID/fd or /proc/PID/task/TID/fd), whose
// entries are no links to follow but the descriptors themselves.
std::optional<int> DescriptorNamedBy(std::string_view path);

}  // namespace quendavir::cli
