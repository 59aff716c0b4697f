/*
 * Writes output into a temporary file beside the target and renames it over the target on commit,
 * or writes straight into an existing target that is no regular file. An empty temporary_ marks
 * the direct case, and commit and the destructor branch on it. Every error goes through fail,
 * which throws a Failure with the input/output status.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <quendavir/crypt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exit_status.h"

namespace quendavir::cli {
namespace {

// Keeps the temporary name well inside NAME_MAX whatever the target's name.
constexpr std::size_t kMaxNameStem = 200;

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    struct stat existing {};
    // stat follows links, so a link to a device counts as no regular file, and a missing target
    // goes straight to the temporary file.
    if (::stat(target_.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            // Renaming over a device or a pipe would put a plain file in its place.
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) fail(errno);
            return;
        }
        std::error_code error;
        if (std::filesystem::is_symlink(target_, error)) {
            // Resolving the link puts the temporary file in the linked file's folder, so the
            // rename replaces that file and the link itself stays.
            target_ = std::filesystem::canonical(target_, error);
            if (error) fail(error.value());
        }
    }
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    // For "/tmp/out.txt" the pattern is "/tmp/.out.txt.XXXXXX", and mkostemp replaces the six X's.
    std::string pattern = (folder / ("." + target_.filename().string().substr(0, kMaxNameStem) + ".XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) fail(errno);
    // This is set only after mkostemp succeeded, so the destructor never unlinks a name it did not
    // make.
    temporary_ = pattern;
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFile::fail(int error) const {
    throw Failure(ExitStatus::InputOutput, "cannot write " + target_.string() + ": " + std::strerror(error));
}

void AtomicFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd_, bytes.data(), bytes.size());
        // A write that a signal broke off ends the run as a cancellation rather than being
        // retried.
        if (wrote < 0 && errno == EINTR) throw SearchCancelled();
        if (wrote < 0) fail(errno);
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

void AtomicFile::commit() {
    if (temporary_.empty()) {
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) fail(errno);
        committed_ = true;
        return;
    }
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd_, existing.st_mode & 07777) != 0)
        fail(errno);
    // The data reaches the disk before the rename, so a crash cannot leave a renamed but empty
    // target.
    if (::fsync(fd_) != 0) fail(errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) fail(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    committed_ = true;
    // The rename itself reaches the disk with the folder's own sync.
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace quendavir::cli
