// SPDX-License-Identifier: GPL-3.0-or-later
#include <quendavir/front/encoding_plan.h>

namespace quendavir::front {

bool KeptWhole(std::size_t length) noexcept {
    // A text whose single search reaches kPiecesBelowChance stays one piece; below it,
    // PlanEncoding splits the text.
    return SearchOdds(length).chance() >= kPiecesBelowChance;
}

bool MayFail(std::size_t length, bool asPieces) noexcept {
    // True only where the user did not ask for pieces and the text is long enough to be at risk,
    // yet still kept whole.
    return !asPieces && length >= kMayFailFromCharacters && KeptWhole(length);
}

std::size_t EncodingPlan::maxPartLength() const noexcept {
    return asPieces ? kMaxPartLength : std::u16string_view::npos;
}

PiecesProgress EncodingPlan::progress(std::size_t part, std::uint64_t tried, std::uint64_t triedHere) const {
    PiecesProgress progress{.piece = part, .pieces = parts.size(), .tried = tried};
    // Parts before `part` are done and add nothing. The current part counts the triedHere counters
    // already spent, and later parts count none.
    for (std::size_t i = part; i < odds.size(); ++i) {
        const std::uint64_t done = i == part ? triedHere : 0;
        progress.expectedCountersLeft += odds[i].expectedCountersLeft(done);
        progress.log10Chance += odds[i].log10Chance(done);
    }
    return progress;
}

EncodingPlan PlanEncoding(std::u16string_view data, bool asPieces) {
    EncodingPlan plan;
    // Pieces are forced when a whole text's chance is too low, while mayFail still looks at what
    // the user asked for.
    plan.asPieces = asPieces || !KeptWhole(data.size());
    plan.mayFail = MayFail(data.size(), asPieces);
    plan.parts = SplitIntoParts(data, plan.maxPartLength());
    for (const std::u16string_view part : plan.parts) plan.odds.emplace_back(part.size());
    return plan;
}

double ProgressShare(const PiecesProgress& progress) noexcept {
    const auto tried = static_cast<double>(progress.tried);
    // For example, 300 tried with 700 expected left gives 0.3. Before any counter is tried the
    // share is 0, so a division by zero never happens.
    return tried > 0 ? tried / (tried + progress.expectedCountersLeft) : 0.0;
}

}  // namespace quendavir::front
