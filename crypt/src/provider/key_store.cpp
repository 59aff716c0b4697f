#include "key_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace quendavir::provider {
namespace {

constexpr std::string_view kContainerMarker = "quendavir key container 1\n";

// Container names become file names: nothing that could leave the folder.
bool isSafeName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<std::filesystem::path> containerPath(std::string_view name) {
    if (!isSafeName(name)) return std::nullopt;
    auto directory = KeyStoreDirectory();
    if (!directory) return std::nullopt;
    return *directory / std::string(name);
}

// mkdir -p with mode 0700 for the folders it makes; an existing path must be a folder.
bool makeDirectories(const std::filesystem::path& directory) {
    std::filesystem::path partial;
    for (const auto& part : directory) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0) continue;
        if (errno != EEXIST) return false;
        struct stat info {};
        if (::stat(partial.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    }
    return true;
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
    return base / "quendavir" / "keys";
}

bool CreateContainer(std::string_view name) {
    const auto path = containerPath(name);
    if (!path || !makeDirectories(path->parent_path())) return false;
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, kContainerMarker.data(), kContainerMarker.size()) ==
                         static_cast<ssize_t>(kContainerMarker.size());
    const bool closed = ::close(fd) == 0;
    if (written && closed) return true;
    // A half-written container would be opened by every later run: take it away.
    ::unlink(path->c_str());
    return false;
}

bool OpenContainer(std::string_view name) {
    const auto path = containerPath(name);
    if (!path) return false;
    const int fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

}  // namespace quendavir::provider
