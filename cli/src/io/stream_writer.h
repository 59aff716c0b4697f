// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the result: in pieces, so that a long text needs no second whole
// copy as UTF-8 and a stop request ends the writing as well as the search.
#pragma once

#include <functional>
#include <ostream>
#include <stop_token>
#include <string>
#include <string_view>

namespace quendavir::cli {

// Hands `text` as UTF-8 to `write` in pieces of at most a few hundred
// kilobytes, then `suffix`. Throws SearchCancelled when a stop is requested
// between pieces.
void WriteAsUtf8(std::u16string_view text, std::string_view suffix, const std::stop_token& stop,
                 const std::function<void(std::string_view)>& write);

// Writes to a stream and turns its failure into Failure(ExitStatus::InputOutput)
// "cannot write to <what>: <the system's reason>", or SearchCancelled when a
// stop request broke the write off.
class StreamWriter {
public:
    StreamWriter(std::ostream& out, std::string what);
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    void write(std::string_view bytes);
    void flush();

private:
    template <typename Step>
    void guarded(Step step);

    std::ostream& out_;
    std::string what_;
    std::ios::iostate mask_;
};

}  // namespace quendavir::cli
