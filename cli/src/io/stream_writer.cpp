// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/stream_writer.h"

#include <quendavir/crypt.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <quendavir/front/translate.h>

#include "command/exit_status.h"

namespace quendavir::cli {

void WriteAsUtf8(std::u16string_view text, std::string_view suffix, const std::stop_token& stop,
                 const std::function<void(std::string_view)>& write) {
    constexpr std::size_t kPieceUnits = 64 * 1024;
    while (!text.empty()) {
        if (stop.stop_requested()) throw SearchCancelled();
        std::size_t units = std::min(kPieceUnits, text.size());
        // A surrogate pair stays in one piece, or it would turn into two U+FFFD.
        if (units < text.size() && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) ++units;
        write(ToUtf8(text.substr(0, units)));
        text.remove_prefix(units);
    }
    if (stop.stop_requested()) throw SearchCancelled();
    if (!suffix.empty()) write(suffix);
}

StreamWriter::StreamWriter(std::ostream& out, std::string what)
    : out_(out), what_(std::move(what)), mask_(out.exceptions()) {
    // With badbit in the mask, an exception of the stream buffer (such as
    // DescriptorOutputBuffer's, carrying errno) reaches us instead of vanishing.
    out_.exceptions(std::ios::badbit);
}

StreamWriter::~StreamWriter() {
    out_.clear(out_.rdstate() & ~std::ios::badbit);
    out_.exceptions(mask_);
}

template <typename Step>
void StreamWriter::guarded(Step step) {
    int error = 0;
    try {
        step();
    } catch (const std::ios_base::failure&) {
        error = EIO;  // the stream's own, which keeps no reason (it is a system_error, so caught first)
    } catch (const std::system_error& e) {
        error = e.code().value();
    }
    if (error == EINTR) throw SearchCancelled();
    if (error != 0)
        throw Failure(ExitStatus::InputOutput,
                      front::Fill(front::Tr("cannot write to %1: %2"), {what_, std::strerror(error)}));
}

void StreamWriter::write(std::string_view bytes) {
    guarded([&] { out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); });
}

void StreamWriter::flush() {
    guarded([&] { out_.flush(); });
}

}  // namespace quendavir::cli
