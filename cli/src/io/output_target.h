// SPDX-License-Identifier: GPL-3.0-or-later
// Where `-o OUT` sends the result: a descriptor the tool holds, or a file it
// makes or replaces. Decided by the file OUT names, not by its spelling.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quendavir::cli {

struct OutputTarget {
    // Written through this descriptor (1: standard output, as without -o);
    // nothing: the file OUT names is made or replaced.
    std::optional<int> descriptor;
};

// Chooses the target for OUT. A name of one of the tool's descriptors (see
// DescriptorNamedBy) is that descriptor; any other name of the very file
// (device and inode) that standard output or standard error is open to
// write is that descriptor too, so that no spelling replaces the file
// behind it. Throws Failure(ExitStatus::InputOutput) before anything is
// written when OUT names a descriptor that `callerDescriptor` says the
// caller did not open (a closed standard stream, which the tool holds open
// with a placeholder that would swallow the result, or a descriptor of the
// tool's own), or when OUT is the input, `input` or else standard input,
// as a regular file: the result would replace the text it came from.
// Without `callerDescriptor`, every descriptor counts as the caller's.
OutputTarget ChooseOutputTarget(const std::string& out, const std::optional<std::string>& input,
                                const std::function<bool(int fd)>& callerDescriptor);

}  // namespace quendavir::cli
