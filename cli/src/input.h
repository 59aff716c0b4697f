// Reading the text and the password from files, streams and descriptors.
// Failures throw Failure(ExitStatus::InputOutput) naming what could not be read;
// a read interrupted by a signal throws SearchCancelled.
#pragma once

#include <istream>
#include <stop_token>
#include <string>

namespace quendavir::cli {

std::string ReadFile(const std::string& path, const std::stop_token& stop);
std::string ReadStream(std::istream& in, const std::string& what);
// Reads up to the first LF and returns the line without its line break (LF or
// CR LF). Reads no further than that LF, so the rest stays for other readers.
std::string ReadFirstLine(int fd, const std::string& what, const std::stop_token& stop);
std::string ReadFirstLineOfFile(const std::string& path, const std::stop_token& stop);

}  // namespace quendavir::cli
