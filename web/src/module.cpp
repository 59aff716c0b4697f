// SPDX-License-Identifier: GPL-3.0-or-later
// The library's entry points for the web page: plain C functions on UTF-16
// buffers that the page's JavaScript (web/src/module_api.js) wraps. Every rule
// of the format lives in the library, every rule and word of a conversion in
// the front the window shares; the page only calls them.
//
// Strings come in as (pointer, length) of UTF-16 code units in the module's
// memory; the page wipes its buffers after each call and the module wipes its
// own copies of a password. Results come back as an Outcome, read through the
// qv_outcome_* functions and freed (and wiped) with qv_outcome_free.
#include <emscripten/emscripten.h>
#include <quendavir/crypt.h>
#include <quendavir/front/conversion.h>
#include <quendavir/front/encoding_plan.h>
#include <quendavir/front/line_breaks.h>
#include <quendavir/front/words.h>
#include <quendavir/spread_search.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace quendavir::web {
namespace {

using front::ConversionOutcome;
using front::ConversionRequest;
using front::Mode;

std::u16string textAt(const char16_t* text, std::uint32_t length) {
    return length ? std::u16string(text, length) : std::u16string();
}

// One press of the page's button: the request, what it gave, and for an
// encoding searched by the page's workers, the parts and their odds.
struct Outcome {
    ConversionRequest request;
    ConversionOutcome result;
    front::EncodingPlan plan;  // views into request.data
    std::u16string message16;

    ~Outcome() { WipeSecret(result.text); }
};

Outcome* finish(std::unique_ptr<Outcome> outcome) {
    outcome->message16 = ToUtf16(outcome->result.message);
    return outcome.release();
}

// The checks EncryptPieces makes before any search, on the whole text, told
// as the window tells them.
std::optional<ConversionOutcome> refusal(const ConversionRequest& request) {
    try {
        SystemCodePage().check(request.data, TextRole::Data);
        SystemCodePage().check(request.password, TextRole::Password);
        return std::nullopt;
    } catch (const UnrepresentableCharacterError& error) {
        return front::RefusedCharacter(request, error);
    }
}

// Frees a buffer the page filled, wiped first: it may hold a text to encode.
struct TextBufferFree {
    std::size_t units;
    void operator()(char16_t* buffer) const {
        WipeBuffer(buffer, units * sizeof(char16_t));
        std::free(buffer);
    }
};

// One part's search in a worker: the code-page bytes of the part and the
// password, kept between the ranges the worker is handed.
struct RangeJob {
    std::string data;
    std::string password;
    std::uint64_t lastTried = 0;
    ~RangeJob() { WipeSecret(password); }
};

// The last progress text and share, read by the page right after.
double progressShare = 0;
std::u16string progressText;

}  // namespace
}  // namespace quendavir::web

using namespace quendavir;
using namespace quendavir::web;

extern "C" {

// ------------------------------------------------------------ code pages

EMSCRIPTEN_KEEPALIVE int qv_code_page_count() {
    return static_cast<int>(CodePage::supported().size());
}
EMSCRIPTEN_KEEPALIVE int qv_code_page_at(int index) {
    return CodePage::supported().at(static_cast<std::size_t>(index));
}
// The code page for a browser's language tag such as "pl-PL" or
// "sr-Latn-RS", by the rule the programs apply to the locale: the tag's
// script, which a locale name gives as a modifier, is passed on as one.
EMSCRIPTEN_KEEPALIVE int qv_code_page_for_language(const char* tag) {
    const std::string_view text(tag);
    std::string locale(text.substr(0, text.find('-')));
    for (std::size_t start = text.find('-'); start != std::string_view::npos;) {
        const std::size_t end = text.find('-', start + 1);
        const std::string_view subtag = text.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        if (subtag == "Latn" || subtag == "latn") locale += "@latin";
        if (subtag == "Cyrl" || subtag == "cyrl") locale += "@cyrillic";
        start = end;
    }
    return CodePage::numberForLocale(locale);
}
// 0 when the number names no code page.
EMSCRIPTEN_KEEPALIVE int qv_use_code_page(int number) {
    try {
        SetSystemCodePage(number);
        return 1;
    } catch (const Error&) {
        return 0;
    }
}
EMSCRIPTEN_KEEPALIVE int qv_search_limit() {
    return kSearchLimit;
}

// ------------------------------------------------------------ conversions

// Encodes (mode 0) or decodes (mode 1) as the window does, the search on
// this thread. With boxText set, the text is a text area's and so is the
// result (line breaks as LF); else both are the cipher's texts, as they are.
// The text's buffer (from malloc, textLength + 1 units) is the module's from
// here: it is wiped and freed as soon as the request holds the text, so a
// long text is never in memory three times. Null when memory ran out.
EMSCRIPTEN_KEEPALIVE Outcome* qv_convert(int mode, char16_t* text, std::uint32_t textLength, const char16_t* password,
                                         std::uint32_t passwordLength, int boxText) {
    try {
        auto outcome = std::make_unique<Outcome>();
        {
            const std::unique_ptr<char16_t, TextBufferFree> owned(text, TextBufferFree{textLength + 1});
            const std::u16string_view view(text, textLength);
            outcome->request.mode = mode == 0 ? Mode::Encode : Mode::Decode;
            outcome->request.data = boxText ? front::BoxTextToData(view) : std::u16string(view);
        }
        outcome->request.password = textAt(password, passwordLength);
        PiecesControl control;
        control.threads = 1;
        outcome->result = front::Convert(outcome->request, control);
        // The text is no longer needed; its memory goes to the result.
        WipeSecret(outcome->request.data);
        std::u16string().swap(outcome->request.data);
        if (boxText) front::DataToBoxTextInPlace(outcome->result.text);
        return finish(std::move(outcome));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The first step of an encoding that the page's workers search: the checks,
// and the parts the text is encoded in (one when the window keeps it whole).
// Kind Converted with no text means "search the parts"; Failed carries the
// message. Null when memory ran out.
EMSCRIPTEN_KEEPALIVE Outcome* qv_plan_encode(const char16_t* text, std::uint32_t textLength, const char16_t* password,
                                             std::uint32_t passwordLength) {
    try {
        auto outcome = std::make_unique<Outcome>();
        ConversionRequest& request = outcome->request;
        request.mode = Mode::Encode;
        request.data = front::BoxTextToData(std::u16string_view(text, textLength));
        request.password = textAt(password, passwordLength);
        if (auto refused = refusal(request)) {
            outcome->result = std::move(*refused);
            return finish(std::move(outcome));
        }
        outcome->plan = front::PlanEncoding(request.data);
        outcome->result = {ConversionOutcome::Kind::Converted};
        outcome->result.pieces = outcome->plan.parts.size();
        return finish(std::move(outcome));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The part's offset and length in the plan's text (CR LF line breaks).
EMSCRIPTEN_KEEPALIVE std::uint32_t qv_plan_part_start(const Outcome* plan, std::uint32_t part) {
    return static_cast<std::uint32_t>(plan->plan.parts.at(part).data() - plan->request.data.data());
}
EMSCRIPTEN_KEEPALIVE std::uint32_t qv_plan_part_length(const Outcome* plan, std::uint32_t part) {
    return static_cast<std::uint32_t>(plan->plan.parts.at(part).size());
}
EMSCRIPTEN_KEEPALIVE const char16_t* qv_plan_text(const Outcome* plan) {
    return plan->request.data.data();
}

// The progress area's text while part `part` is searched, `tried` counters
// in all and `triedHere` of them in this part, after `seconds`; as the
// window's progress dialog words it. The share of the expected counters
// tried is left for qv_plan_progress_share.
EMSCRIPTEN_KEEPALIVE const char16_t* qv_plan_progress(const Outcome* plan, std::uint32_t part, double tried,
                                                      double triedHere, double seconds) {
    const PiecesProgress progress =
        plan->plan.progress(part, static_cast<std::uint64_t>(tried), static_cast<std::uint64_t>(triedHere));
    progressText = ToUtf16(front::SearchProgressText(progress, seconds, plan->plan.mayFail));
    progressShare = front::ProgressShare(progress);
    return progressText.c_str();
}
EMSCRIPTEN_KEEPALIVE double qv_plan_progress_share() {
    return progressShare;
}

// The last step: the pieces under the counters the workers found, -1 for a
// part where none passed. Gives the window's outcome of the same encoding.
EMSCRIPTEN_KEEPALIVE Outcome* qv_finish_encode(const Outcome* plan, const std::int32_t* counters) {
    auto outcome = std::make_unique<Outcome>();
    try {
        // The page's key store is in memory; it fails, as the window's does,
        // only where it cannot be made at all.
        const ProviderContext context;
        std::vector<std::u16string> pieces;
        const auto& parts = plan->plan.parts;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (counters[i] < 0) throw ConversionError();
            pieces.push_back(EncodeWithCounter(context, std::u16string(parts[i]), plan->request.password, counters[i]));
        }
        outcome->result = {ConversionOutcome::Kind::Converted, front::DataToBoxText(JoinPieces(pieces, u"\n"))};
        outcome->result.pieces = pieces.size();
    } catch (const KeyStoreError& error) {
        outcome->result = front::NotConnected(error);
    } catch (const ConversionError&) {
        outcome->result = front::Failed(front::SearchFailedMessage(plan->request.data.size()));
    } catch (const Error& error) {
        outcome->result = front::Failed(error.what());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return finish(std::move(outcome));
}

// 0 Converted, 1 Cancelled, 2 NotConnected, 3 Failed.
EMSCRIPTEN_KEEPALIVE int qv_outcome_kind(const Outcome* outcome) {
    return static_cast<int>(outcome->result.kind);
}
EMSCRIPTEN_KEEPALIVE const char16_t* qv_outcome_text(const Outcome* outcome) {
    return outcome->result.text.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t qv_outcome_text_length(const Outcome* outcome) {
    return static_cast<std::uint32_t>(outcome->result.text.size());
}
EMSCRIPTEN_KEEPALIVE const char16_t* qv_outcome_message(const Outcome* outcome) {
    return outcome->message16.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t qv_outcome_message_length(const Outcome* outcome) {
    return static_cast<std::uint32_t>(outcome->message16.size());
}
EMSCRIPTEN_KEEPALIVE std::uint32_t qv_outcome_pieces(const Outcome* outcome) {
    return static_cast<std::uint32_t>(outcome->result.pieces);
}
// The note above the lower box after a run, as the window shows it; empty for none.
EMSCRIPTEN_KEEPALIVE const char16_t* qv_outcome_note(Outcome* outcome) {
    outcome->message16 = ToUtf16(front::ResultNote(outcome->result, outcome->request.mode));
    return outcome->message16.c_str();
}
EMSCRIPTEN_KEEPALIVE void qv_outcome_free(Outcome* outcome) {
    delete outcome;
}

// ------------------------------------------------- a worker's counter ranges

// The part (box text with CR LF, as qv_plan_text gives it) and the password
// as the search takes them; nothing when a character is not in the code page
// (the plan has refused such a text already).
EMSCRIPTEN_KEEPALIVE RangeJob* qv_range_job(const char16_t* part, std::uint32_t partLength, const char16_t* password,
                                            std::uint32_t passwordLength) {
    std::u16string password16 = textAt(password, passwordLength);
    const WipeOnExit wipe(password16);
    try {
        auto job = std::make_unique<RangeJob>();
        job->data = SystemCodePage().encode(textAt(part, partLength), TextRole::Data);
        job->password = SystemCodePage().encode(password16, TextRole::Password);
        return job.release();
    } catch (const Error&) {
        return nullptr;
    }
}
// The first passing counter from .. to - 1, or -1; qv_range_tried tells how
// many counters that took.
EMSCRIPTEN_KEEPALIVE std::int32_t qv_range_search(RangeJob* job, std::uint32_t from, std::uint32_t to) {
    const RangeOutcome outcome = SearchCounterRange(job->password, job->data, from, to);
    job->lastTried = outcome.tried;
    return outcome.passing ? static_cast<std::int32_t>(*outcome.passing) : -1;
}
EMSCRIPTEN_KEEPALIVE double qv_range_tried(const RangeJob* job) {
    return static_cast<double>(job->lastTried);
}
EMSCRIPTEN_KEEPALIVE void qv_range_job_free(RangeJob* job) {
    delete job;
}

// Overwrites and frees a buffer the page filled (a password's).
EMSCRIPTEN_KEEPALIVE void qv_wipe_free(void* buffer, std::uint32_t bytes) {
    if (!buffer) return;
    WipeBuffer(buffer, bytes);
    std::free(buffer);
}

}  // extern "C"
