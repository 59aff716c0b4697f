// An output file that appears whole or not at all.
#pragma once

#include <filesystem>
#include <string_view>

namespace quendavir::cli {

// Writes into a temporary file next to the target (same folder, so the rename
// stays on one file system) and renames it over the target on commit(). Until
// then the target is untouched; without a commit the temporary file is removed,
// whether the run failed, threw or was cancelled. A symbolic link is followed,
// so the file it points to is replaced and the link stays. A target that exists
// but is no regular file (a device such as /dev/null, a pipe) cannot be
// replaced and is written directly. Failures throw
// Failure(ExitStatus::InputOutput).
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes);
    // Flushes to disk, keeps the mode of an existing target (a new one stays
    // readable by its owner only, as it may hold a deciphered text), renames.
    void commit();

private:
    [[noreturn]] void fail(int error) const;

    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty when writing to the target directly
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace quendavir::cli
