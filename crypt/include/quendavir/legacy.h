// SPDX-License-Identifier: GPL-3.0-or-later
// quendavir crypto library: the legacy program's own calls, under its names
// and with its capitalised parameters, so the two can be set side by side.
//
// They work with the one provider context of ConnectCSP, for a single caller
// at a time, and without it fail quietly as the legacy program does (see
// each). The programs use none of them: they hold a ProviderContext per
// conversion and call EncryptPieces and DecryptPieces (crypt.h). The tests
// and fuzz targets use them to check the format against the legacy
// platform's vectors.
#pragma once

#include <quendavir/crypt.h>

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace quendavir {

// ------------------------------------------------------ encode and decode

// How EncryptData's counter search reports and stops.
struct SearchControl {
    // Called with the number of counters tried so far: non-decreasing, never
    // from two threads at once, a few times a second at most, and once at
    // the end of the search.
    std::function<void(std::uint64_t tried)> progress;
    // A stop request ends the search with SearchCancelled.
    std::stop_token stop;
    // Worker threads of the search; 0 uses every core.
    unsigned threads = 0;
};

// The encoded text of Data under Password: the header of the smallest counter
// whose cipher text holds no CR, LF, NUL or TAB, then that cipher text.
// Throws ConversionError when no counter passes, SearchCancelled,
// UnrepresentableCharacterError, CipherError. Without a context from
// ConnectCSP it searches nothing and gives the bare header of counter 0
// ("ENCRYPT:", no cipher text), after "Not connected to CSP" to ReportError.
std::u16string EncryptData(std::u16string Data, std::u16string Password, const SearchControl& control = {});

// The text that an encoded text stands for under Password. A wrong password
// gives another text of the same length, without error. Throws
// TextTooShortError, UnrepresentableCharacterError, CipherError. Without a
// context from ConnectCSP it gives the empty text, after "Not connected to
// CSP" to ReportError (the checks above still throw).
std::u16string DecryptData(std::u16string Data, std::u16string Password);

// ---------------------------------------------- header and cipher core

// Header word of counter 0.
inline constexpr std::u16string_view kHeaderWord = u"ENCRYPT:";
inline constexpr std::size_t kHeaderLength = 8;

// The 8-character header of a counter from 0 to kSearchLimit. Throws
// std::out_of_range for any other counter.
std::u16string CounterToHeader(std::int32_t Counter);
// The counter that the first 8 characters of Header stand for; any eight
// characters give a number (negative and large ones included). Throws
// TextTooShortError for fewer than 8 characters and
// UnrepresentableCharacterError for a character outside the code page.
std::int32_t HeaderToCounter(std::u16string_view Header);

// Enciphers (Encrypt true) or deciphers Data under the key derived from Key.
// Each character stands for one byte of the system code page; the result has
// as many characters as Data. Throws UnrepresentableCharacterError and
// CipherError. Uses the context of ConnectCSP; with none held it reports
// "Not connected to CSP" and returns an empty text.
std::u16string EncryptDecrypt(std::u16string Data, std::u16string Key, bool Encrypt);

// ------------------------------------------------------- provider session

// The legacy program's provider session: one context for the whole process,
// for a single caller at a time. A second ConnectCSP releases the first's
// context; DisconnectCSP releases whichever is held, another caller's too.
//
// Acquires the provider context on the key container "Quendavir", creating
// the container on first use. True when a context is held afterwards; false,
// with kConnectFailedMessage to ReportError, when none could be had. Throws
// nothing of its own.
bool ConnectCSP();
// Releases the context if one is held; does nothing otherwise.
void DisconnectCSP();
// True between a successful ConnectCSP and DisconnectCSP.
bool IsConnected() noexcept;
// Why the last ConnectCSP on this thread could not have the key container,
// as the system puts it ("Permission denied", "Too many levels of symbolic
// links"); empty after one that could.
std::string KeyStoreFailureReason();

// The crypto module's diagnostic sink. Messages are fixed texts of the
// library; it never receives a password or a text. By default a message goes
// to standard error only when the environment variable QUENDAVIR_TRACE is set.
void ReportError(std::string_view message);
// Replaces the sink; an empty function restores the default.
void SetErrorSink(std::function<void(std::string_view)> sink);

}  // namespace quendavir
