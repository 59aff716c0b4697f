// SPDX-License-Identifier: GPL-3.0-or-later
// How an encoding goes before it starts: kept as one encoded text or split
// into pieces, the odds of each part's search, and where a running search
// stands. The window's and the tool's searches run in the library; the web
// page's workers search the plan's parts themselves.
#pragma once

#include <quendavir/crypt.h>

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

namespace quendavir::front {

// Encoding keeps a text whole while one encoded text holds it with at least
// this chance (up to 1,192 characters, a line break counting two); a longer
// text is encoded in pieces of at most kMaxPartLength (960) characters.
inline constexpr double kPiecesBelowChance = 0.5;
// From this many characters a single search fails often enough (1 in 100 at
// 1,100) that the progress says it may, and that pieces would be offered.
inline constexpr std::size_t kMayFailFromCharacters = 1100;
// A search or a decoding that ends sooner shows no progress.
inline constexpr std::chrono::milliseconds kProgressDelay{500};
// The steps of a progress bar: the share of the expected counters tried.
inline constexpr int kProgressSteps = 1000;

// True when an encoding keeps a text of `length` characters whole.
bool KeptWhole(std::size_t length) noexcept;
// True when the single search of a text of `length` characters may well fail
// (not for one the user chose to encode as pieces).
bool MayFail(std::size_t length, bool asPieces) noexcept;

struct EncodingPlan {
    // Views into the text the plan was made for (line breaks as CR LF).
    std::vector<std::u16string_view> parts;
    std::vector<SearchOdds> odds;  // of each part
    // The user chose pieces, or the text is too long to keep whole.
    bool asPieces = false;
    // A single search that may well fail: the progress says so, and a failure
    // offers pieces.
    bool mayFail = false;

    // The library's maxPartLength for this plan.
    std::size_t maxPartLength() const noexcept;
    // Where the search stands with `tried` counters tried in all, `triedHere`
    // of them in part `part`.
    PiecesProgress progress(std::size_t part, std::uint64_t tried, std::uint64_t triedHere) const;
};

// `data` must outlive the plan. `asPieces`: the user chose pieces after a
// single search failed.
EncodingPlan PlanEncoding(std::u16string_view data, bool asPieces = false);

// The share of the expected counters tried, 0 to 1.
double ProgressShare(const PiecesProgress& progress) noexcept;

}  // namespace quendavir::front
