// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/caller_descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace quendavir::cli {
namespace {

// Without /proc every number below the descriptor limit is asked in turn.
constexpr int kProbedWithoutProc = 4096;

}  // namespace

// Lists /proc/self/fd when it can be opened, else asks every number below the soft descriptor
// limit in turn; in both cases the result is sorted before it is returned.
CallerDescriptors CallerDescriptors::Snapshot() {
    CallerDescriptors snapshot;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            int fd = -1;
            const char* end = entry->d_name + std::strlen(entry->d_name);
            // The whole name must parse as a number, which drops "." and "..". The folder's own
            // descriptor is skipped: opendir opened it, so it is the tool's and not the caller's.
            if (std::from_chars(entry->d_name, end, fd).ptr == end && fd >= 0 && fd != own)
                snapshot.open_.push_back(fd);
        }
        ::closedir(folder);
    } else {
        rlimit limit{};
        // For example, a soft limit of 1024 probes 0 to 1023, while a limit of 65536, an unlimited
        // one or a failed getrlimit probes 0 to 4095.
        const int probed = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kProbedWithoutProc
                               ? static_cast<int>(limit.rlim_cur)
                               : kProbedWithoutProc;
        for (int fd = 0; fd < probed; ++fd)
            if (::fcntl(fd, F_GETFD) != -1) snapshot.open_.push_back(fd);
    }
    // readdir gives no set order, and contains() depends on this sorting for its binary search.
    std::sort(snapshot.open_.begin(), snapshot.open_.end());
    return snapshot;
}

bool CallerDescriptors::contains(int fd) const noexcept {
    return std::binary_search(open_.begin(), open_.end(), fd);
}

}  // namespace quendavir::cli
