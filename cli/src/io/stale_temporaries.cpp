// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace quendavir::cli {

std::string TemporaryNamePattern(std::string_view stem) {
    // With stem "out.txt" this gives ".out.txt.quendavir-XXXXXX".
    return "." + std::string(stem) + "." + std::string(kTemporaryMark) + std::string(kTemporarySuffix, 'X');
}

bool IsTemporaryName(std::string_view name, std::string_view stem) noexcept {
    // Stem "out.txt" (7 bytes) gives a prefix of 1+7+1+10 = 19, so only names of exactly 25 bytes
    // can match; testing the length first keeps every index below inside the name.
    const std::size_t prefix = 1 + stem.size() + 1 + kTemporaryMark.size();
    if (name.size() != prefix + kTemporarySuffix) return false;
    if (name[0] != '.' || name.substr(1, stem.size()) != stem || name[1 + stem.size()] != '.' ||
        name.substr(2 + stem.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    for (char c : name.substr(name.size() - kTemporarySuffix)) {
        // ASCII ranges, not the locale, so no byte of a multibyte UTF-8 letter passes.
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

int RemoveStaleTemporaries(const std::filesystem::path& folder, std::string_view stem,
                           const std::filesystem::path& output) noexcept {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    struct stat out {};
    // OUT's owner and mode are used only when OUT is itself a regular file, not a symlink;
    // otherwise only the as-made case can match.
    const bool outKnown = ::fstatat(dirFd, output.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(out.st_mode);
    // On success fdopendir takes dirFd over and closedir closes it; on failure it is closed here.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    // Now minus 600 seconds: a file must have been last modified before this.
    const auto staleBefore = std::time(nullptr) - std::chrono::seconds(kStaleAfter).count();
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name, stem)) continue;
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // 07777 keeps the setuid, setgid and sticky bits in the test, so the mode must be exactly
        // 0600.
        const bool asMade = info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0600;
        const bool asRenamed = outKnown && info.st_uid == out.st_uid && (info.st_mode & 07777) == (out.st_mode & 0777);
        const bool ours =
            S_ISREG(info.st_mode) && info.st_nlink == 1 && (asMade || asRenamed) && info.st_mtime < staleBefore;
        if (ours && ::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);  // closes dirFd too
    return removed;
}

}  // namespace quendavir::cli
