// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/descriptor_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace quendavir::cli {
namespace {

// As the kernel allows when it follows links itself.
constexpr int kMaxLinks = 40;

// Only ASCII digits are accepted, with no sign or space, and an empty text is refused.
bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A descriptor number as /proc spells it: no sign, no leading zero.
std::optional<int> descriptorNumber(std::string_view digits) {
    // For example, "0" and "12" pass, while "007", "+3" and "-1" fail. A number too large for int
    // makes from_chars report an error, so it yields nothing as well.
    if (!allDigits(digits) || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    int descriptor = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), descriptor);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return descriptor;
}

// The spellings that need no look-up.
std::optional<int> spelledDescriptor(std::string_view path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    // For example, "/dev/fd/3" gives 3 without touching the file system, and "/dev/fd/x" gives
    // nothing at once, with no look-up after it.
    for (std::string_view folder : {"/dev/fd/", "/proc/self/fd/"})
        if (path.starts_with(folder)) return descriptorNumber(path.substr(folder.size()));
    return std::nullopt;
}

// Whether `folder`, fully resolved, is this process's descriptor folder: its
// own, or that of one of its threads, which share it.
bool isOwnDescriptorFolder(std::string_view folder) {
    // With PID 1234, "/proc/1234/fd" and "/proc/1234/task/1240/fd" match; the part between "task/"
    // and "/fd" must be all digits.
    const std::string own = "/proc/" + std::to_string(::getpid());
    if (folder == own + "/fd") return true;
    const std::string tasks = own + "/task/";
    if (!folder.starts_with(tasks) || !folder.ends_with("/fd")) return false;
    return allDigits(folder.substr(tasks.size(), folder.size() - tasks.size() - 3));
}

std::optional<std::filesystem::path> realFolder(const std::filesystem::path& folder) {
    // realpath resolves every link, "." and ".." in the folder. It fails, giving nothing, when the
    // folder is missing or cannot be searched.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return std::filesystem::path(real.get());
}

std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& path) {
    struct stat info {};
    // lstat looks at the name itself, so a regular file or a missing name ends the chase with
    // nothing.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    // readlink adds no terminator, and a result that fills the whole buffer may be cut short, so
    // it is refused.
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return std::nullopt;
    return std::filesystem::path(std::string(target, static_cast<std::size_t>(length)));
}

}  // namespace

std::optional<int> DescriptorNamedBy(std::string_view given) {
    if (const std::optional<int> descriptor = spelledDescriptor(given)) return descriptor;
    if (given.empty()) return std::nullopt;
    std::filesystem::path path(given);
    // Each round resolves the folder and then follows one final link, for at most kMaxLinks + 1
    // rounds.
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        const std::filesystem::path name = path.filename();
        if (name.empty() || name == "." || name == "..") return std::nullopt;  // a folder
        // For example, "stdout" given in /dev resolves "." to "/dev" and follows the link to
        // "/proc/self/fd/1". The next round resolves that folder to "/proc/1234/fd" and returns 1.
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
        const std::optional<std::filesystem::path> real = realFolder(folder);
        if (!real) return std::nullopt;
        // Entries here are not followed, because following one would lead to the file behind the
        // descriptor.
        if (isOwnDescriptorFolder(real->native())) return descriptorNumber(name.native());
        const std::optional<std::filesystem::path> target = linkTarget(path);
        if (!target) return std::nullopt;
        // A relative link target is relative to the link's own folder, so it is joined to the
        // resolved folder.
        path = target->is_absolute() ? *target : *real / *target;
    }
    // Running out of hops is treated like a link loop.
    return std::nullopt;
}

}  // namespace quendavir::cli
