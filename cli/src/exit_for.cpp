#include "exit_for.h"

#include <quendavir/crypt.h>

#include <new>

namespace quendavir::cli {

Exit ExitFor(std::exception_ptr error, bool stopRequested) {
    const Exit cancelled{ExitStatus::Cancelled, "cancelled"};
    try {
        std::rethrow_exception(error);
    } catch (const Failure& e) {
        if (stopRequested) return cancelled;
        return {e.status(), e.what()};
    } catch (const SearchCancelled&) {
        return cancelled;
    } catch (const UnknownCodePageError& e) {
        return {ExitStatus::Usage, e.what()};
    } catch (const Error& e) {
        // TextTooShortError, CipherError and the rest of the library's: the
        // text cannot be converted, and the message says why.
        return {ExitStatus::CannotConvert, e.what()};
    } catch (const std::bad_alloc&) {
        return {ExitStatus::InputOutput, "out of memory"};
    } catch (const std::exception& e) {
        return {ExitStatus::InputOutput, e.what()};
    }
}

}  // namespace quendavir::cli
