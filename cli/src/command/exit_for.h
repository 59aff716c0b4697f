// SPDX-License-Identifier: GPL-3.0-or-later
// How a run that threw ends: the one place where an exception becomes the
// tool's exit status and the message the user reads, in the tool's style
// (a lower-case start and no final period, the library's sentences included).
#pragma once

#include <exception>
#include <string>

#include "command/exit_status.h"

namespace quendavir::cli {

struct Exit {
    ExitStatus status;
    std::string message;
};

// `stopRequested` says whether a stop was requested by the time the run ended:
// a read that a signal broke off shows up as a Failure (an input error), yet
// the user cancelled. An exception that is no std::exception is rethrown.
Exit ExitFor(std::exception_ptr error, bool stopRequested);

}  // namespace quendavir::cli
