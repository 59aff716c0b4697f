// SPDX-License-Identifier: GPL-3.0-or-later
// The file descriptors the caller handed the tool, told apart from those the
// tool opens itself (its signal pipe, /dev/null behind a closed standard
// stream), so that --password-fd never reads from the tool's own, nor -o
// writes into one.
#pragma once

#include <vector>

namespace quendavir::cli {

class CallerDescriptors {
public:
    // The descriptors open right now: call it first thing, before the tool
    // opens any of its own.
    static CallerDescriptors Snapshot();

    bool contains(int fd) const noexcept;

private:
    std::vector<int> open_;  // ascending
};

}  // namespace quendavir::cli
