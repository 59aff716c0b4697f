// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <quendavir/front/translate.h>

#include "command/exit_status.h"
#include "io/descriptor_path.h"

namespace quendavir::cli {
namespace {

// Equal device and inode mean the same file, whatever the names or links that led to it.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[noreturn]] void refuse(const std::string& out, const std::string& reason) {
    throw Failure(ExitStatus::InputOutput, front::Fill(front::Tr("cannot write %1: %2"), {out, reason}));
}

}  // namespace

OutputTarget ChooseOutputTarget(const std::string& out, const std::optional<std::string>& input,
                                const std::function<bool(int fd)>& callerDescriptor) {
    // An empty function counts every descriptor as the caller's.
    const auto callers = [&callerDescriptor](int fd) { return !callerDescriptor || callerDescriptor(fd); };
    OutputTarget target{DescriptorNamedBy(out)};
    if (target.descriptor && !callers(*target.descriptor)) {
        static constexpr const char* kClosed[] = {
            N_("standard input is closed, so the result would go nowhere; open it, or name a file"),
            N_("standard output is closed, so the result would go nowhere; open it, or name a file"),
            N_("standard error is closed, so the result would go nowhere; open it, or name a file")};
        // Descriptors 0 to 2 index kClosed, so /dev/stdout with standard output closed gets the
        // standard-output message. Any other descriptor the caller did not hand over gets the
        // EBADF text.
        if (*target.descriptor <= 2) refuse(out, front::Tr(kClosed[*target.descriptor]));
        refuse(out, std::strerror(EBADF));
    }

    struct stat named {};
    // stat follows links, so a link to the input file is caught too.
    const bool exists = target.descriptor ? ::fstat(*target.descriptor, &named) == 0 : ::stat(out.c_str(), &named) == 0;
    // A target that does not exist cannot be the input.
    if (!exists) return target;  // a new file, or a descriptor that is not open: told when written
    struct stat in {};
    // With no input path, standard input is compared only if the caller opened it; otherwise it is
    // the placeholder.
    const bool inputKnown = input ? ::stat(input->c_str(), &in) == 0 : callers(0) && ::fstat(0, &in) == 0;
    // Only a regular file is refused; a terminal used as both input and output is allowed.
    if (inputKnown && S_ISREG(in.st_mode) && sameFile(in, named))
        refuse(out, input ? front::Fill(front::Tr("it is the input file %1, and the result would replace the text it "
                                                  "comes from; write it to another file"),
                                        {*input})
                          : front::Tr("it is the input file on standard input, and the result would replace the "
                                      "text it comes from; write it to another file"));
    // A descriptor name is settled here; the search below applies only to plain paths.
    if (target.descriptor) return target;
    // The file behind standard output or error under another name: written
    // through the descriptor, as /dev/stdout is. Only one open to write is
    // taken; a standard input is never written in place of its file.
    for (const int fd : {1, 2}) {
        struct stat open {};
        const int flags = ::fcntl(fd, F_GETFL);
        // A descriptor opened only for reading is never taken. Standard output is checked first,
        // so it wins when standard output and standard error share the file.
        if (callers(fd) && flags != -1 && (flags & O_ACCMODE) != O_RDONLY && ::fstat(fd, &open) == 0 &&
            sameFile(open, named))
            return OutputTarget{fd};
    }
    // Nothing matched, so the file OUT names is made or replaced.
    return target;
}

}  // namespace quendavir::cli
