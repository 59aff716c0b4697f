// SPDX-License-Identifier: GPL-3.0-or-later
#include "key_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quendavir::provider {
namespace {

constexpr std::string_view kContainerMarker = "quendavir key container 1\n";
// The folders below the base (XDG_DATA_HOME or ~/.local/share) that the
// store owns, each opened without following a link.
constexpr const char* kStoreFolders[] = {"quendavir", "keys"};
// Not an errno: the container's path holds something that is no regular file.
constexpr int kNotARegularFile = -1;

// Why the last CreateContainer and OpenContainer on this thread failed: an
// errno, kNotARegularFile, or 0.
thread_local int lastCreateError = 0;
thread_local int lastOpenError = 0;
// The folder at fault in each: the one that could not be made or opened, or
// the store's own when the container itself failed.
thread_local std::filesystem::path lastCreateFolder;
thread_local std::filesystem::path lastOpenFolder;
// The folder the last failing step of openStoreFolder was at.
thread_local std::filesystem::path folderAtFault;

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }

private:
    int fd_;
};

// Container names become file names: nothing that could leave the folder.
bool isSafeName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// mkdir -p with mode 0700 for the folders it makes; an existing path must be a folder.
bool makeDirectories(const std::filesystem::path& directory) {
    std::filesystem::path partial;
    for (const auto& part : directory) {
        // A folder that cannot be made is its parent's fault.
        folderAtFault = partial;
        partial /= part;
        // 0700 whatever the umask: a folder the umask left unwritable would
        // keep every later run from making the container.
        if (::mkdir(partial.c_str(), 0700) == 0) {
            if (::chmod(partial.c_str(), 0700) != 0) return false;
            continue;
        }
        if (errno != EEXIST) return false;
        struct stat info {};
        if (::stat(partial.c_str(), &info) != 0) return false;
        if (!S_ISDIR(info.st_mode)) {
            folderAtFault = partial;
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

// The store's folder, opened level by level below the base, each relative to
// its parent and without following a symbolic link: a `keys` link planted in
// the path does not send the container elsewhere. The base itself (which a
// user may well keep behind a link) is made when `create` and followed.
// Invalid with errno set when it cannot be had.
Descriptor openStoreFolder(bool create) {
    const auto directory = KeyStoreDirectory();
    if (!directory) {
        errno = ENOENT;
        return Descriptor();
    }
    const std::filesystem::path base = directory->parent_path().parent_path();
    if (create && !makeDirectories(base)) return Descriptor();
    folderAtFault = base;
    Descriptor folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::filesystem::path path = base;
    for (const char* level : kStoreFolders) {
        if (!folder.valid()) return folder;
        // A level that cannot be made is its parent's fault; one that cannot
        // be opened, its own.
        folderAtFault = path;
        path /= level;
        bool made = false;
        if (create) {
            made = ::mkdirat(folder.get(), level, 0700) == 0;
            if (!made && errno != EEXIST) return Descriptor();
        }
        folderAtFault = path;
        Descriptor next(::openat(folder.get(), level, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (made && next.valid() && ::fchmod(next.get(), 0700) != 0) return Descriptor();
        // With O_DIRECTORY a link reads as "Not a directory": say what it is.
        if (struct stat info{}; !next.valid() && errno == ENOTDIR &&
                                ::fstatat(folder.get(), level, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
            errno = ELOOP;
        folder = std::move(next);
    }
    return folder;
}

// The folder a container called `name` goes in; invalid, with `error` set,
// when the name could leave the folder or the folder cannot be had.
Descriptor folderForContainer(std::string_view name, bool create, int& error, std::filesystem::path& where) {
    where = KeyStoreDirectory().value_or(std::filesystem::path());
    if (!isSafeName(name)) {
        error = EINVAL;
        return Descriptor();
    }
    Descriptor folder = openStoreFolder(create);
    if (!folder.valid()) {
        error = errno;
        where = folderAtFault;
    }
    return folder;
}

}  // namespace

std::optional<std::filesystem::path> KeyStoreDirectory() {
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || *home != '/') {
            const passwd* entry = ::getpwuid(::getuid());
            home = entry ? entry->pw_dir : nullptr;
        }
        if (!home || *home != '/') return std::nullopt;
        base = std::filesystem::path(home) / ".local" / "share";
    }
    return base / kStoreFolders[0] / kStoreFolders[1];
}

bool CreateContainer(std::string_view name) {
    const Descriptor folder = folderForContainer(name, true, lastCreateError, lastCreateFolder);
    if (!folder.valid()) return false;
    const std::string file(name);
    const int fd = ::openat(folder.get(), file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        lastCreateError = errno;
        return false;
    }
    const bool written =
        ::write(fd, kContainerMarker.data(), kContainerMarker.size()) == static_cast<ssize_t>(kContainerMarker.size());
    lastCreateError = written ? 0 : errno;
    const bool closed = ::close(fd) == 0;
    if (written && closed) {
        lastOpenError = 0;  // no open follows to say why it failed
        return true;
    }
    if (lastCreateError == 0) lastCreateError = errno;
    // A half-written container would be opened by every later run: take it away.
    ::unlinkat(folder.get(), file.c_str(), 0);
    return false;
}

bool OpenContainer(std::string_view name) {
    const Descriptor folder = folderForContainer(name, false, lastOpenError, lastOpenFolder);
    if (!folder.valid()) return false;
    // O_NONBLOCK: a named pipe in the container's place opens at once (and is
    // refused below) instead of waiting for a writer that never comes.
    const Descriptor file(
        ::openat(folder.get(), std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        lastOpenError = errno;
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        lastOpenError = errno;
        return false;
    }
    lastOpenError = S_ISREG(info.st_mode) ? 0 : kNotARegularFile;
    if (lastOpenError != 0) return false;
    // A container that is empty or stops inside its marker was cut short
    // while it was made (the file-size limit, a full disk, a kill): it is
    // made again. Any other content is left as it is.
    if (info.st_size < static_cast<off_t>(kContainerMarker.size())) {
        std::string content(kContainerMarker.size(), '\0');
        const ssize_t got = ::read(file.get(), content.data(), content.size());
        if (got >= 0 && kContainerMarker.starts_with(std::string_view(content.data(), static_cast<std::size_t>(got)))) {
            ::unlinkat(folder.get(), std::string(name).c_str(), 0);
            return CreateContainer(name);
        }
    }
    return true;
}

namespace {

// Opening follows creating; a creation that failed for another reason than
// an existing container tells the real one (opening then fails for want of
// a container, or at the same folder).
bool creationIsAtFault() {
    return lastOpenError != 0 && lastCreateError != 0 && lastCreateError != EEXIST;
}

}  // namespace

std::filesystem::path ContainerFailureFolder() {
    const int error = creationIsAtFault() ? lastCreateError : lastOpenError;
    // Out of descriptors or memory: no folder is at fault but the store's.
    if (error == EMFILE || error == ENFILE || error == ENOMEM)
        return KeyStoreDirectory().value_or(std::filesystem::path());
    return creationIsAtFault() ? lastCreateFolder : lastOpenFolder;
}

std::string ContainerFailureReason() {
    const int error = creationIsAtFault() ? lastCreateError : lastOpenError;
    if (error == 0) return {};
    if (error == kNotARegularFile) return "the container's path holds something other than a regular file";
    return std::strerror(error);
}

}  // namespace quendavir::provider
