// SPDX-License-Identifier: GPL-3.0-or-later
// How each exception that ends a run becomes an exit status and a message;
// scripts rely on the statuses.
#include <gtest/gtest.h>
#include <quendavir/crypt.h>

#include <new>
#include <stdexcept>

#include "command/exit_for.h"

namespace quendavir::cli {
namespace {

TEST(ExitFor, EveryExceptionHasItsStatusAndMessage) {
    const struct {
        std::exception_ptr error;
        bool stopRequested;
        ExitStatus status;
        std::string message;
    } cases[] = {
        {std::make_exception_ptr(Failure(ExitStatus::InputOutput, "cannot read f")), false, ExitStatus::InputOutput,
         "cannot read f"},
        // A read that a signal broke off fails, but the user cancelled.
        {std::make_exception_ptr(Failure(ExitStatus::InputOutput, "cannot read f")), true, ExitStatus::Cancelled,
         "cancelled"},
        {std::make_exception_ptr(SearchCancelled()), false, ExitStatus::Cancelled, "cancelled"},
        // The library's sentences in the tool's style: a lower-case start, no final period.
        {std::make_exception_ptr(UnknownCodePageError(932)), false, ExitStatus::Usage,
         "code page 932 is not supported; use one of 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258"},
        {std::make_exception_ptr(TextTooShortError(3)), false, ExitStatus::CannotConvert,
         "the text is too short to be an encoded text: it has 3 characters, and an encoded text has at least 8"},
        {std::make_exception_ptr(std::bad_alloc()), false, ExitStatus::InputOutput, "out of memory"},
        {std::make_exception_ptr(std::runtime_error("odd")), false, ExitStatus::InputOutput, "odd"},
        // A name keeps its capital.
        {std::make_exception_ptr(Failure(ExitStatus::CannotConvert, "UTF-8 ends early.")), false,
         ExitStatus::CannotConvert, "UTF-8 ends early"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Exit exit = ExitFor(c.error, c.stopRequested);
        EXPECT_EQ(exit.status, c.status);
        EXPECT_EQ(exit.message, c.message);
    }
    EXPECT_THROW(ExitFor(std::make_exception_ptr(42), false), int);
}

}  // namespace
}  // namespace quendavir::cli
