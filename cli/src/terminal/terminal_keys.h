// SPDX-License-Identifier: GPL-3.0-or-later
// Keys and pastes as they come from a terminal in raw mode: the one decoder
// that the text reader and the password prompt share.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <stop_token>

namespace quendavir::cli {

struct TerminalEvent {
    enum class Kind {
        Data,       // a byte of the text: pasted (any byte) or typed (a printable one)
        Enter,      // Enter (CR) or Ctrl+J (LF) typed as a key; `byte` says which
        Erase,      // Backspace or DEL
        EraseLine,  // Ctrl+U
        End,        // Ctrl+D typed, or the terminal went away (`endOfInput`)
        Cancel,     // Ctrl+C
        Refused,    // any other key: TAB, ESC, arrows, function keys, other control keys
        Idle,       // a pause: all that came before it is told, a moment to show an echo
    };
    Kind kind;
    char byte = 0;
    bool pasted = false;      // Data: part of a paste, never a key
    bool endOfInput = false;  // End: the terminal went away
};

// What the reader does after an event.
enum class AfterEvent {
    Go,
    Stop,
    // Stop once the paste the event came in has ended, dropping its rest
    // (a password pasted with a line break and more after it).
    StopAfterPaste,
};

// Unmarked pastes are told by timing, as line editors do: bytes arriving
// within this many milliseconds of the previous ones are one group, and a
// group of more than one byte that is not one key's sequence (ESC [ A ...)
// is a paste, every byte of it data, control bytes included, however the
// terminal or the system split it into reads. A lone byte is a key only once
// this long has passed without more. Keys typed by hand come tens of
// milliseconds apart at the very least, and the pause costs each key no
// more than this.
inline constexpr int kPasteGapMilliseconds = 25;

// Reads a terminal that RawTerminal put in raw mode and hands each key or
// pasted byte to a handler. A paste is what comes between the terminal's
// paste marks (ESC [ 200 ~ and ESC [ 201 ~, recognised wherever the reads
// split them); the marks themselves are never data. From a terminal that has
// not marked a paste yet, a paste is a group of bytes arriving together (see
// kPasteGapMilliseconds); once the terminal has marked one, only marks make
// pastes, so that keys typed quickly after a paste stay keys.
//
// Everything it read is wiped when it is done: a password passes through it.
class TerminalKeys {
public:
    using Handler = std::function<AfterEvent(const TerminalEvent&)>;

    // `readSize` bytes at most per read (at most 4096): 1 reads nothing past
    // the point where the handler stops.
    TerminalKeys(int fd, std::size_t readSize, std::stop_token stop);
    ~TerminalKeys();
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    // Reads until the handler says Stop (or StopAfterPaste and the paste
    // ended), or after the End event of a terminal that went away. Throws
    // Failure on a read error, SearchCancelled on a stop request, and
    // whatever the handler throws.
    void read(const Handler& handle);

private:
    // False when the handler stopped the reading.
    bool emit(const TerminalEvent& event);
    bool resolve(bool groupEnded);
    bool key(std::size_t length);
    void consume(std::size_t count) noexcept;
    bool pasting() const noexcept;

    int fd_;
    std::size_t readSize_;
    std::stop_token stop_;
    const Handler* handle_ = nullptr;
    std::array<char, 4096> buffer_{};
    // Bytes read but not yet told: a possible paste mark, a key's sequence,
    // or a group too short yet to say whether it is a paste.
    std::array<char, 16> pending_{};
    std::size_t pendingSize_ = 0;
    bool inPaste_ = false;    // between the marks
    bool marksSeen_ = false;  // the terminal marks pastes
    bool burst_ = false;      // the current group is an unmarked paste
    bool groupOpen_ = false;  // the last read came less than the gap ago
    bool held_ = false;       // pending_ is the start of a paste mark that a pause cut off
    bool draining_ = false;   // StopAfterPaste was asked
};

}  // namespace quendavir::cli
