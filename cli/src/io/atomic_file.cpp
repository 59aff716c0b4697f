// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <quendavir/crypt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include <quendavir/front/translate.h>

#include "command/exit_status.h"
#include "io/stale_temporaries.h"

namespace quendavir::cli {
namespace {

// Keeps the temporary name well inside NAME_MAX whatever the target's name.
constexpr std::size_t kMaxNameStem = 200;
// As the kernel allows when it follows links itself.
constexpr int kMaxLinks = 40;

// Whether the kernel would refuse to follow the symbolic link `link` (whose
// lstat is `info`) for this user: a link in a sticky, world-writable folder
// (such as /tmp) that belongs neither to the folder's owner nor to the user
// (fs.protected_symlinks). The tool asks it whether or not the system's
// protection is on: it replaces the file a link names by a rename, which no
// system setting guards, so that anyone who may write /tmp could otherwise
// plant a link there and have root's output replace any file.
bool followingForbidden(const std::filesystem::path& link, const struct stat& info) {
    if (info.st_uid == ::geteuid()) return false;
    struct stat folder {};
    const std::filesystem::path parent = link.has_parent_path() ? link.parent_path() : ".";
    if (::stat(parent.c_str(), &folder) != 0) return true;  // cannot tell: not followed
    const bool stickyForAll = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return stickyForAll && folder.st_uid != info.st_uid;
}

// The path that `path` names once every symbolic link at its end is followed,
// also when the last one names nothing yet. Links in the folders above are
// the kernel's to follow. 0 or the errno (ELOOP for a loop); a link the
// kernel would not follow is refused with `refuse`.
int followLinks(std::filesystem::path& path, const std::function<void(const std::filesystem::path&)>& refuse) {
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(info.st_mode)) return 0;
        if (followingForbidden(path, info)) refuse(path);
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) return error.value();
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return ELOOP;
}

// Whether the user may replace an existing file: what open(O_WRONLY) would
// allow, and for root, whom that always allows, a write bit at all (as rm
// asks before it removes a write-protected file).
int mayReplace(const std::filesystem::path& path, const struct stat& info) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    return 0;
}

std::string randomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::string suffix(kTemporarySuffix, 'x');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : shown_(target), target_(std::move(target)) {
    // The links at the end, read one by one: the name of the file that a
    // rename replaces, and a link the kernel would not follow refused.
    const auto refuse = [this](const std::filesystem::path& link) {
        throw Failure(ExitStatus::InputOutput,
                      front::Fill(front::Tr("cannot write %1: %2 (the symbolic link %3 lies in a folder anyone may "
                                            "write, and belongs neither to that folder's owner nor to you: it is not "
                                            "followed)"),
                                  {shown_.string(), std::strerror(EACCES), link.string()}));
    };
    if (const int error = followLinks(target_, refuse)) fail(error);
    // The file as open() finds it through the name given, links and all
    // (among them /proc/PID/fd/N, whose target has no path to follow when
    // it is a pipe or socket). A link the kernel refuses to follow fails
    // here with its reason.
    struct stat named {};
    const bool exists = ::stat(shown_.c_str(), &named) == 0;
    if (!exists && errno != ENOENT) fail(errno);
    if (exists && !S_ISREG(named.st_mode)) {
        // Renaming over a device or a pipe would put a plain file in its place.
        fd_ = ::open(shown_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) fail(errno);
        direct_ = true;
        return;
    }
    struct stat existing {};
    const bool replacing = ::stat(target_.c_str(), &existing) == 0;
    if (replacing != exists || (exists && (existing.st_dev != named.st_dev || existing.st_ino != named.st_ino)))
        // The links, read as text, lead elsewhere than open() went: a link
        // of /proc to a file removed or out of reach, or links that changed
        // meanwhile. Only a file open() would have written is replaced.
        throw Failure(ExitStatus::InputOutput,
                      front::Fill(front::Tr("cannot write %1: its links do not lead to a file name that can be "
                                            "replaced; name the file itself"),
                                  {shown_.string()}));
    if (replacing) {
        if (const int error = mayReplace(target_, existing))
            throw Failure(ExitStatus::InputOutput,
                          front::Fill(front::Tr("cannot write %1: %2 (a file that may not be written is not replaced)"),
                                      {shown_.string(), std::strerror(error)}));
    }
    folder_ = target_.has_parent_path() ? target_.parent_path() : ".";
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        unnamed_ = true;
        return;
    }
    // EOPNOTSUPP: a file system without unnamed files; EISDIR: a kernel without O_TMPFILE.
    if (errno != EOPNOTSUPP && errno != EISDIR) fail(errno);
    // The named temporary file comes with the first write; a folder it
    // cannot go into fails now, before a search.
    if (::faccessat(AT_FDCWD, folder_.c_str(), W_OK | X_OK, AT_EACCESS) != 0) fail(errno);
}

AtomicFile::AtomicFile(int descriptor, std::filesystem::path shown) : shown_(std::move(shown)), direct_(true) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0) fail(errno);
    if ((flags & O_ACCMODE) == O_RDONLY) fail(EBADF);
    // The duplicate shares the descriptor's offset and append flag.
    fd_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) fail(errno);
}

bool AtomicFile::isTerminal() const noexcept {
    return fd_ >= 0 && ::isatty(fd_) == 1;
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFile::fail(int error) const {
    // A signal broke off the call (an open of a FIFO that waits for a reader,
    // a write): the run is cancelled, whatever the call was.
    if (error == EINTR) throw SearchCancelled();
    throw Failure(ExitStatus::InputOutput,
                  front::Fill(front::Tr("cannot write %1: %2"), {shown_.string(), std::strerror(error)}));
}

void AtomicFile::makeNamedTemporary() {
    std::string pattern = (folder_ / TemporaryNamePattern(target_.filename().string().substr(0, kMaxNameStem))).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) fail(errno);
    temporary_ = pattern;
}

void AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0) makeNamedTemporary();
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd_, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) throw SearchCancelled();
        if (wrote < 0) fail(errno);
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

bool AtomicFile::linkUnnamedFileAsTarget() {
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) fail(errno);
    return false;  // made meanwhile: replaced through a temporary name
}

// Gives the unnamed file a temporary name beside the target, for the rename.
void AtomicFile::nameUnnamedFile() {
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd_);
    std::string pattern = TemporaryNamePattern(target_.filename().string().substr(0, kMaxNameStem));
    for (int attempt = 0; attempt < 100; ++attempt) {
        pattern.replace(pattern.size() - kTemporarySuffix, kTemporarySuffix, randomSuffix());
        const std::filesystem::path name = folder_ / pattern;
        if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = name;
            return;
        }
        if (errno != EEXIST) fail(errno);
    }
    fail(EEXIST);
}

void AtomicFile::commit() {
    if (fd_ < 0) makeNamedTemporary();  // nothing was written: an empty file
    if (direct_) {
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) fail(errno);
        committed_ = true;
        return;
    }
    struct stat existing {};
    const bool replacing = ::stat(target_.c_str(), &existing) == 0;
    if (replacing && S_ISREG(existing.st_mode)) {
        // Only root may give a file away; for anyone else the new file is
        // theirs. Before the mode, since a change of owner clears set-id bits.
        if (::geteuid() == 0 && ::fchown(fd_, existing.st_uid, existing.st_gid) != 0) fail(errno);
        // The permission bits only: a new content never inherits set-user-ID
        // or set-group-ID (as a write to the old file would clear them).
        if (::fchmod(fd_, existing.st_mode & 0777) != 0) fail(errno);
    }
    if (::fsync(fd_) != 0) fail(errno);
    // A new OUT is linked in under its own name: no temporary name shows at
    // all. An existing one is replaced by a rename, from a name the file
    // bears only between the two calls (or, without unnamed files, since
    // the first write).
    if (unnamed_ && !replacing && linkUnnamedFileAsTarget()) {
        committed_ = true;
    } else {
        if (unnamed_) nameUnnamedFile();
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
        committed_ = true;
    }
    // The content reached the disk with fsync; OUT is replaced already, so a
    // close error cannot undo anything and is not told as a failed run.
    ::close(fd_);
    fd_ = -1;
    RemoveStaleTemporaries(folder_, target_.filename().string().substr(0, kMaxNameStem), target_.filename());
    // The rename itself reaches the disk with the folder's own sync.
    if (const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace quendavir::cli
