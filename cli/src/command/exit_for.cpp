// SPDX-License-Identifier: GPL-3.0-or-later
#include "command/exit_for.h"

#include <quendavir/crypt.h>
#include <quendavir/front/translate.h>
#include <quendavir/front/words.h>

#include <new>
#include <utility>

#include "command/language.h"

namespace quendavir::cli {
namespace {

Exit exitFor(std::exception_ptr error, bool stopRequested) {
    const Exit cancelled{ExitStatus::Cancelled, front::Tr("cancelled")};
    try {
        std::rethrow_exception(error);
    } catch (const Failure& e) {
        if (stopRequested) return cancelled;
        return {e.status(), e.what()};
    } catch (const SearchCancelled&) {
        return cancelled;
    } catch (const KeyStoreError& e) {
        return {ExitStatus::InputOutput, front::LibraryErrorMessage(e)};
    } catch (const UnknownCodePageError& e) {
        return {ExitStatus::Usage, front::LibraryErrorMessage(e)};
    } catch (const Error& e) {
        // TextTooShortError, CipherError and the rest of the library's: the
        // text cannot be converted, and the message says why, in the user's language.
        return {ExitStatus::CannotConvert, front::LibraryErrorMessage(e)};
    } catch (const std::bad_alloc&) {
        return {ExitStatus::InputOutput, front::Tr("out of memory")};
    } catch (const std::exception& e) {
        return {ExitStatus::InputOutput, e.what()};
    }
}

// The library's messages are sentences, for the window's message boxes. After
// "quendavir-cli: " the tool writes its messages as most Unix tools do: a
// lower-case start (a word, not a name such as "UTF-8" or "U+FEFF") and no
// final period.
std::string inToolStyle(std::string message) {
    const auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
    // Only English is lowered: another language's first word may be a noun
    // that keeps its capital (German "Codepage 1 wird nicht unterstützt").
    if (SpeaksEnglish() && message.size() >= 2 && isUpper(message[0]) && isLower(message[1]))
        message[0] = static_cast<char>(message[0] - 'A' + 'a');
    if (message.ends_with('.')) message.pop_back();
    return message;
}

}  // namespace

Exit ExitFor(std::exception_ptr error, bool stopRequested) {
    Exit exit = exitFor(std::move(error), stopRequested);
    exit.message = inToolStyle(std::move(exit.message));
    return exit;
}

}  // namespace quendavir::cli
