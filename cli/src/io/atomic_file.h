// SPDX-License-Identifier: GPL-3.0-or-later
// An output file that appears whole or not at all.
#pragma once

#include <filesystem>
#include <string_view>

namespace quendavir::cli {

// Writes into an unnamed file in the target's folder (O_TMPFILE; same folder,
// so the rename stays on one file system) that gets a name only on commit():
// a new target is linked in under its own name, an existing one replaced by
// a rename from a temporary name ".NAME.quendavir-XXXXXX" the file bears only
// between two system calls. Until then the target is untouched and nothing
// shows in the folder. Where the file system has no unnamed files, the
// temporary file is made at the first write and removed without a commit. A
// SIGKILL inside either window leaves the temporary file (whole, in the
// first case); a later commit beside it removes it once it is provably stale
// (see RemoveStaleTemporaries), and never a file without the tool's mark in
// its name.
//
// Symbolic links are followed to the file they name, which is replaced while
// the links stay; a dangling link makes the file it names; a link loop is
// refused. A link is followed only where open() would follow it: one in a
// sticky, world-writable folder that belongs neither to the folder's owner
// nor to the user is refused (as fs.protected_symlinks does, whether or not
// it is on), and the file replaced must be the very file open() finds
// through the name given. A target that exists but is no regular file (a
// device such as /dev/null, a pipe, also behind /proc/PID/fd/N) cannot be
// replaced and is opened through the name given and written directly. An
// existing file the user could not write (no write permission, or, for
// root, no write bit at all) is refused. Failures throw
// Failure(ExitStatus::InputOutput).
//
// Which names stand for the tool's own descriptors, the input or a closed
// standard stream is decided before (ChooseOutputTarget).
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    // Writes in place through a duplicate of an open descriptor (see
    // ChooseOutputTarget); `shown` names it in messages.
    AtomicFile(int descriptor, std::filesystem::path shown);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes);
    // Flushes to disk, keeps the mode and (where allowed) the owner of an
    // existing target (a new one stays readable by its owner only, as it may
    // hold a deciphered text), and renames.
    void commit();
    // True when the output is a terminal, however it was named (/dev/tty,
    // /dev/pts/N, a descriptor): one that would act on control characters.
    bool isTerminal() const noexcept;

private:
    [[noreturn]] void fail(int error) const;
    void makeNamedTemporary();
    void nameUnnamedFile();
    // Links the unnamed file in as the target; false when the target exists.
    bool linkUnnamedFileAsTarget();

    std::filesystem::path shown_;   // as the user gave it, for messages
    std::filesystem::path target_;  // with links followed
    std::filesystem::path folder_;
    std::filesystem::path temporary_;  // the temporary file's name, once it has one
    int fd_ = -1;
    bool direct_ = false;   // a device or pipe, written in place
    bool unnamed_ = false;  // an O_TMPFILE file, named at commit
    bool committed_ = false;
};

}  // namespace quendavir::cli
