// How each exception that ends a run becomes an exit status and a message;
// scripts rely on the statuses.
#include <gtest/gtest.h>
#include <quendavir/crypt.h>

#include <new>
#include <stdexcept>

#include "exit_for.h"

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
        {std::make_exception_ptr(UnknownCodePageError(932)), false, ExitStatus::Usage,
         UnknownCodePageError(932).what()},
        {std::make_exception_ptr(TextTooShortError(3)), false, ExitStatus::CannotConvert,
         TextTooShortError(3).what()},
        {std::make_exception_ptr(std::bad_alloc()), false, ExitStatus::InputOutput, "out of memory"},
        {std::make_exception_ptr(std::runtime_error("odd")), false, ExitStatus::InputOutput, "odd"},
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
