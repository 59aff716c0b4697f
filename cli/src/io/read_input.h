// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the text and the password from files, streams and descriptors.
// Failures throw Failure(ExitStatus::InputOutput) naming what could not be read;
// a read interrupted by a signal throws SearchCancelled.
#pragma once

#include <cstddef>
#include <istream>
#include <stop_token>
#include <string>

namespace quendavir::cli {

// The most a text may hold, far above any real text (the legacy window held
// texts of a few thousand characters); a larger input is refused at once with
// ExitStatus::CannotConvert, before it is read into memory.
inline constexpr std::size_t kMaxInputBytes = 32 * 1024 * 1024;

// Both read at most kMaxInputBytes of UTF-8 and return it as UTF-16,
// converted as it is read (the bytes are never all held beside the text).
// Input that is not UTF-8 throws InvalidUtf8Error with its offset.
// ReadFile with roomForCrs reserves a unit more for each byte of a regular
// file (address space only, untouched until used), so AddCrs has room.
std::u16string ReadFile(const std::string& path, const std::stop_token& stop, bool roomForCrs = false);
std::u16string ReadStream(std::istream& in, const std::string& what);
// The longest first line ReadFirstLine takes: a password of 30 characters
// has at most 120 bytes. The line is read into a buffer of this size that
// never grows, since a grown string leaves a copy of the password behind.
inline constexpr std::size_t kMaxLineBytes = 1024;

// Reads up to the first LF and returns the line without its line break (LF or
// CR LF). Reads no further than that LF, so the rest stays for other readers.
// A longer line than kMaxLineBytes is refused (ExitStatus::CannotConvert).
std::string ReadFirstLine(int fd, const std::string& what, const std::stop_token& stop);
std::string ReadFirstLineOfFile(const std::string& path, const std::stop_token& stop);

}  // namespace quendavir::cli
