// SPDX-License-Identifier: GPL-3.0-or-later
// The library's entry points for the web page: plain C functions on UTF-16
// buffers that the page's JavaScript (web/src/module_api.js) wraps. Every rule
// of the format lives in the library, every rule and word of a conversion in
// the front the window shares; the page only calls them.
//
// Strings come in as (pointer, length) of UTF-16 code units in the module's
// memory; the page wipes its buffers after each call and the module wipes its
// own copies of a password. Each call hands back ONE record: a block of
// 32-bit fields, named below once (the *_FIELDS lists) and told to the page
// by qv_boundary(), which module_api.js reads at start. A record's texts are
// (pointer, length) pairs into memory the record owns, so nothing one call
// gives is overwritten by the next; a record is freed whole, wiped where it
// may hold a text.
#include <emscripten/emscripten.h>
#include <quendavir/crypt.h>
#include <quendavir/front/conversion.h>
#include <quendavir/front/encoding_plan.h>
#include <quendavir/front/line_breaks.h>
#include <quendavir/front/text_file.h>
#include <quendavir/front/words.h>
#include <quendavir/spread_search.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The fields of each record, in memory order, each a 32-bit unsigned number;
// a text is two fields, its pointer and its length in UTF-16 units. These
// lists make both the structs and the names the page reads them by.
//
// An outcome: kind (a value of kKindNames), the pieces an encoding gave, whether
// pieces would help a failed search (0 or 1), the code page that would hold a
// refused text (0 for none), the result, the message of a failure, the note
// above the result and the question a failure asks (FollowUpQuestion).
// clang-format off
#define QV_OUTCOME_FIELDS(FIELD) \
    FIELD(kind) FIELD(pieces) FIELD(piecesWouldHelp) FIELD(codePageThatHolds) \
    FIELD(text) FIELD(textLength) FIELD(message) FIELD(messageLength) \
    FIELD(note) FIELD(noteLength) FIELD(question) FIELD(questionLength)
// clang-format on
// An encoding's plan, for the workers to search: an outcome record when the
// text or the password was refused (0 when the plan stands; freed apart), the
// parts and where each lies in the plan's text (start and length, in turn).
#define QV_PLAN_FIELDS(FIELD) FIELD(refusal) FIELD(parts) FIELD(bounds) FIELD(text) FIELD(textLength)
// Where a plan's search stands: the progress bar's steps (of kProgressSteps),
// the progress text and the counters per second.
#define QV_PROGRESS_FIELDS(FIELD) FIELD(steps) FIELD(text) FIELD(textLength) FIELD(rate) FIELD(rateLength)
// A worker's range: whether a counter passed, the first that did, the
// counters tried.
#define QV_RANGE_FIELDS(FIELD) FIELD(found) FIELD(counter) FIELD(tried)
// One sentence.
#define QV_SAID_FIELDS(FIELD) FIELD(text) FIELD(textLength)
// A file opened into a box: its text as the box holds it, and the note that
// says how its bytes were read.
#define QV_OPENED_FIELDS(FIELD) FIELD(text) FIELD(textLength) FIELD(note) FIELD(noteLength)
// A file's bytes, for the page to save.
#define QV_FILE_FIELDS(FIELD) FIELD(bytes) FIELD(byteCount)

#define QV_DECLARE_FIELD(name) std::uint32_t name = 0;
#define QV_NAME_FIELD(name) "\"" #name "\","

namespace quendavir::web {
namespace {

using front::ConversionOutcome;
using front::ConversionRequest;
using front::Mode;
using Kind = ConversionOutcome::Kind;

static_assert(sizeof(void*) == 4, "a record holds a pointer in 32 bits: the module is wasm32");

struct OutcomeRecord {
    QV_OUTCOME_FIELDS(QV_DECLARE_FIELD)
};
struct PlanRecord {
    QV_PLAN_FIELDS(QV_DECLARE_FIELD)
};
struct ProgressRecord {
    QV_PROGRESS_FIELDS(QV_DECLARE_FIELD)
};
struct RangeRecord {
    QV_RANGE_FIELDS(QV_DECLARE_FIELD)
};
struct SaidRecord {
    QV_SAID_FIELDS(QV_DECLARE_FIELD)
};
struct OpenedRecord {
    QV_OPENED_FIELDS(QV_DECLARE_FIELD)
};
struct FileRecord {
    QV_FILE_FIELDS(QV_DECLARE_FIELD)
};

// Each kind of outcome and the name the page knows it by; the page reads
// them by value, so the order here is free.
constexpr std::pair<Kind, std::string_view> kKindNames[] = {
    {Kind::Converted, "converted"},
    {Kind::Cancelled, "cancelled"},
    {Kind::NotConnected, "notConnected"},
    {Kind::Failed, "failed"},
};
static_assert(std::size(kKindNames) == static_cast<std::size_t>(Kind::Failed) + 1, "a kind without a name");

std::uint32_t address(const void* pointer) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::uint32_t units(const std::u16string& text) {
    return static_cast<std::uint32_t>(text.size());
}

std::u16string textAt(const char16_t* text, std::uint32_t length) {
    return length ? std::u16string(text, length) : std::u16string();
}

// A conversion's outcome as the page reads it: the record, and the texts its
// fields point into.
struct Outcome : OutcomeRecord {
    Mode mode = Mode::Encode;
    ConversionOutcome result;
    std::u16string messageText, noteText, questionText;

    ~Outcome() { WipeSecret(result.text); }

    // Fills the record once the result is final; the texts stay where they are.
    void seal() {
        messageText = ToUtf16(result.message);
        noteText = ToUtf16(front::ResultNote(result, mode));
        questionText = ToUtf16(front::FollowUpQuestion(result, mode));
        kind = static_cast<std::uint32_t>(result.kind);
        pieces = static_cast<std::uint32_t>(result.pieces);
        piecesWouldHelp = result.piecesWouldHelp ? 1 : 0;
        codePageThatHolds = static_cast<std::uint32_t>(result.codePageThatHolds);
        text = address(result.text.data());
        textLength = units(result.text);
        message = address(messageText.data());
        messageLength = units(messageText);
        note = address(noteText.data());
        noteLength = units(noteText);
        question = address(questionText.data());
        questionLength = units(questionText);
    }
};

// Seals the outcome and hands its record to the page; null when memory ran out.
OutcomeRecord* handOver(std::unique_ptr<Outcome> outcome) {
    try {
        outcome->seal();
        return outcome.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

struct Said : SaidRecord {
    std::u16string words;
};

SaidRecord* said(const std::string& words) {
    try {
        auto record = std::make_unique<Said>();
        record->words = ToUtf16(words);
        record->text = address(record->words.data());
        record->textLength = units(record->words);
        return record.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A file's text and the note on how it was read; the text, a letter perhaps,
// is wiped when the page frees the record.
struct Opened : OpenedRecord {
    std::u16string boxText, noteShown;
    ~Opened() { WipeSecret(boxText); }
};

// A result's bytes as a file, wiped with the record.
struct FileBytes : FileRecord {
    std::string data;
    ~FileBytes() { WipeSecret(data); }
};

// An encoding's plan that the page's workers search, and where it stands.
struct Plan : PlanRecord {
    ConversionRequest request;
    front::EncodingPlan plan;  // views into request.data
    std::vector<std::uint32_t> partBounds;
    struct Progress : ProgressRecord {
        std::u16string textShown, rateShown;
    } progress;  // the plan's own: each plan reports on itself alone

    ~Plan() { WipeSecret(request.data); }
};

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
// password, kept between the ranges the worker is handed, and the last
// range's record.
struct RangeJob {
    std::string data;
    std::string password;
    RangeRecord last;
    ~RangeJob() { WipeSecret(password); }
};

// A JSON string of UTF-8 text.
[[gnu::noinline]] std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[(c >> 4) & 0xf];
            out += hex[c & 0xf];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// {"name": "word", ...}; a pair of words in mode order (encode, decode) as a list.
class JsonWords {
public:
    [[gnu::noinline]] JsonWords& add(std::string_view name, std::string_view word) {
        entry(name);
        json_ += quoted(word);
        return *this;
    }
    [[gnu::noinline]] JsonWords& add(std::string_view name, std::string_view encode, std::string_view decode) {
        entry(name);
        json_ += '[';
        json_ += quoted(encode);
        json_ += ',';
        json_ += quoted(decode);
        json_ += ']';
        return *this;
    }
    // Each code page's name, by its number: {"874": "874 Thai", ...}.
    [[gnu::noinline]] JsonWords& addCodePageNames(std::string_view name) {
        entry(name);
        json_ += '{';
        for (int number : CodePage::supported()) {
            if (json_.back() != '{') json_ += ',';
            json_.append(quoted(std::to_string(number))).append(":").append(quoted(front::CodePageName(number)));
        }
        json_ += '}';
        return *this;
    }
    std::string done() { return json_ += '}'; }

private:
    void entry(std::string_view name) {
        if (json_.size() > 1) json_ += ',';
        json_ += quoted(name);
        json_ += ':';
    }
    std::string json_ = "{";
};

// Each record's field names, as JSON lists.
constexpr std::pair<std::string_view, std::string_view> kRecordFields[] = {
    {"outcome", QV_OUTCOME_FIELDS(QV_NAME_FIELD)},   {"plan", QV_PLAN_FIELDS(QV_NAME_FIELD)},
    {"progress", QV_PROGRESS_FIELDS(QV_NAME_FIELD)}, {"range", QV_RANGE_FIELDS(QV_NAME_FIELD)},
    {"said", QV_SAID_FIELDS(QV_NAME_FIELD)},         {"opened", QV_OPENED_FIELDS(QV_NAME_FIELD)},
    {"file", QV_FILE_FIELDS(QV_NAME_FIELD)},
};

// The page's most characters of a text is its own (module_api.js); the
// password's is the front's. Built by appending: the module is sent whole
// with the page, and a chain of string sums inlines to kilobytes.
std::string boundary() {
    std::string json = "{\"records\":{";
    for (const auto& [name, fields] : kRecordFields) {
        if (json.back() != '{') json += ',';
        json.append("\"").append(name).append("\":[").append(fields.substr(0, fields.size() - 1)).append("]");
    }
    json += "},\"kinds\":[";
    for (std::size_t value = 0; value < std::size(kKindNames); ++value)
        for (const auto& [kind, name] : kKindNames)
            if (static_cast<std::size_t>(kind) == value) json.append(value ? "," : "").append(quoted(name));
    const std::pair<std::string_view, long long> figures[] = {
        {"searchLimit", kSearchLimit},
        {"progressDelayMs", front::kProgressDelay.count()},
        {"progressSteps", front::kProgressSteps},
        {"passwordLength", static_cast<long long>(front::kPasswordMaxLength)},
    };
    json += ']';
    for (const auto& [name, figure] : figures)
        json.append(",\"").append(name).append("\":").append(std::to_string(figure));
    return json += '}';
}

std::string words() {
    using front::ControlWords;
    constexpr Mode encode = Mode::Encode, decode = Mode::Decode;
    return JsonWords()
        .add("text", ControlWords::text())
        .add("password", ControlWords::password())
        .add("result", ControlWords::result())
        .add("mode", ControlWords::mode())
        .add("codePage", ControlWords::codePage())
        .add("yes", ControlWords::yes())
        .add("no", ControlWords::no())
        .add("ok", ControlWords::ok())
        .add("cancel", ControlWords::cancel())
        .add("copyResult", ControlWords::copyResult())
        .add("language", ControlWords::language())
        .add("openFile", front::OpenFileCaption())
        .add("openFileDescription", front::OpenFileDescription())
        .add("saveResult", front::SaveResultCaption())
        .add("saveResultDescription", front::SaveResultDescription())
        .add("resultFileName", front::ResultFileName(encode), front::ResultFileName(decode))
        .add("modeCaption", front::WithoutAccessKey(front::ModeCaption(encode)),
             front::WithoutAccessKey(front::ModeCaption(decode)))
        .add("modeAccessKey", front::AccessKey(front::ModeCaption(encode)), front::AccessKey(front::ModeCaption(decode)))
        .add("buttonDescription", front::ButtonDescription(encode), front::ButtonDescription(decode))
        .add("modeDescription", front::ModeDescription(encode), front::ModeDescription(decode))
        .add("textPlaceholder", front::TextPlaceholder(encode), front::TextPlaceholder(decode))
        .add("progressTitle", front::ProgressTitle(encode), front::ProgressTitle(decode))
        .add("textDescription", front::TextDescription())
        .add("resultDescription", front::ResultDescription())
        .add("resultPlaceholder", front::ResultPlaceholder())
        .add("passwordDescription", front::PasswordDescription(front::kPasswordMaxLength))
        .add("codePageDescription", front::CodePageDescription())
        .addCodePageNames("codePageNames")
        .add("emptyPasswordQuestion", front::EmptyPasswordQuestion())
        .add("outOfMemory", front::OutOfMemoryMessage())
        .add("introduction", front::PageIntroduction())
        .add("pageNeedsBrowser", front::PageNeedsBrowserMessage())
        .done();
}

}  // namespace
}  // namespace quendavir::web

using namespace quendavir;
using namespace quendavir::web;

extern "C" {

// ------------------------------------------------------------ at start

// What the page needs to read the module, as JSON (UTF-8, zero-ended, kept
// for the module's life): each record's field names in memory order, the
// outcome kinds' names by value, and the front's figures the page shows by.
EMSCRIPTEN_KEEPALIVE const char* qv_boundary() {
    static const std::string json = boundary();
    return json.c_str();
}
// Every fixed word the page shows, as JSON (UTF-8, zero-ended, kept until
// the next call), in the language last set.
EMSCRIPTEN_KEEPALIVE const char* qv_words() {
    static std::string json;
    json = words();
    return json.c_str();
}

// ------------------------------------------------------------ language

// The words from here on in another language: `pairs` (UTF-8, `bytes` long)
// holds each English word and its translation, each ended by a zero byte, as
// the page's catalogue gives them; none keeps English. 0 when memory ran out.
EMSCRIPTEN_KEEPALIVE int qv_set_language(const char* pairs, std::uint32_t bytes) {
    try {
        auto catalogue = std::make_shared<std::unordered_map<std::string, std::string>>();
        for (std::string_view rest(pairs, bytes); !rest.empty();) {
            const std::size_t english = rest.find('\0');
            const std::size_t translation = rest.find('\0', english + 1);
            if (english == std::string_view::npos || translation == std::string_view::npos) break;
            catalogue->emplace(rest.substr(0, english), rest.substr(english + 1, translation - english - 1));
            rest.remove_prefix(translation + 1);
        }
        if (catalogue->empty()) {
            front::SetTranslator({});
            return 1;
        }
        front::SetTranslator([catalogue](const char* english) {
            const auto found = catalogue->find(english);
            return found == catalogue->end() ? std::string() : found->second;
        });
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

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

// ------------------------------------------------------------ sentences

// Each a said record, freed with qv_said_free; null when memory ran out.
EMSCRIPTEN_KEEPALIVE SaidRecord* qv_too_long_message(double length, double most) {
    return said(front::TooLongMessage(static_cast<std::size_t>(length), static_cast<std::size_t>(most)));
}
EMSCRIPTEN_KEEPALIVE SaidRecord* qv_decoding_progress(double length) {
    return said(front::DecodingProgressText(static_cast<std::size_t>(length)));
}
EMSCRIPTEN_KEEPALIVE SaidRecord* qv_copied_note(double characters) {
    return said(front::CopiedNote(static_cast<std::size_t>(characters)));
}
// `what` (UTF-16): an error the page met outside the module's conversions.
EMSCRIPTEN_KEEPALIVE SaidRecord* qv_conversion_failed_message(const char16_t* what, std::uint32_t length) {
    try {
        return said(front::ConversionFailedMessage(ToUtf8(textAt(what, length))));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// A file the page will not open, over `most` bytes; one it could not read
// (`what`, the browser's words). Names in UTF-16.
EMSCRIPTEN_KEEPALIVE SaidRecord* qv_file_too_large_message(const char16_t* name, std::uint32_t nameLength, double bytes,
                                                           double most) {
    try {
        return said(front::FileTooLargeMessage(ToUtf8(textAt(name, nameLength)), static_cast<std::size_t>(bytes),
                                               static_cast<std::size_t>(most)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
EMSCRIPTEN_KEEPALIVE SaidRecord* qv_file_unreadable_message(const char16_t* name, std::uint32_t nameLength,
                                                            const char16_t* what, std::uint32_t whatLength) {
    try {
        return said(front::FileUnreadableMessage(ToUtf8(textAt(name, nameLength)), ToUtf8(textAt(what, whatLength))));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
EMSCRIPTEN_KEEPALIVE void qv_said_free(SaidRecord* record) {
    delete static_cast<Said*>(record);
}

// ------------------------------------------------------------ files

// A file's bytes as the upper box's text (front::TextOfFile: a UTF-16 mark,
// else UTF-8, else code page `codePage`'s bytes), line breaks as the box
// holds them, and the note on how it was read; `name` (UTF-16) is the file's.
// Freed with qv_opened_free. Null when memory ran out or the code page is
// unknown.
EMSCRIPTEN_KEEPALIVE OpenedRecord* qv_open_file(const char* bytes, std::uint32_t byteCount, int codePage,
                                                const char16_t* name, std::uint32_t nameLength) {
    try {
        auto opened = std::make_unique<Opened>();
        front::FileText read = front::TextOfFile(std::string_view(bytes, byteCount), CodePage::byNumber(codePage));
        opened->boxText = std::move(read.text);
        front::DataToBoxTextInPlace(opened->boxText);
        opened->noteShown = ToUtf16(
            front::OpenedNote(ToUtf8(textAt(name, nameLength)), opened->boxText.size(), read.encoding, codePage));
        opened->text = address(opened->boxText.data());
        opened->textLength = units(opened->boxText);
        opened->note = address(opened->noteShown.data());
        opened->noteLength = units(opened->noteShown);
        return opened.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const Error&) {
        return nullptr;
    }
}
EMSCRIPTEN_KEEPALIVE void qv_opened_free(OpenedRecord* record) {
    delete static_cast<Opened*>(record);
}

// A box's text as the file Save result writes (front::FileOfBoxText: UTF-8,
// line breaks as CR LF). Freed with qv_file_free; null when memory ran out.
EMSCRIPTEN_KEEPALIVE FileRecord* qv_file_of_box_text(const char16_t* text, std::uint32_t textLength) {
    try {
        auto file = std::make_unique<FileBytes>();
        file->data = front::FileOfBoxText(std::u16string_view(text, textLength));
        file->bytes = address(file->data.data());
        file->byteCount = static_cast<std::uint32_t>(file->data.size());
        return file.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
EMSCRIPTEN_KEEPALIVE void qv_file_free(FileRecord* record) {
    delete static_cast<FileBytes*>(record);
}

// ------------------------------------------------------------ conversions

// Encodes (mode 0) or decodes (mode 1) as the window does, the search on
// this thread. With boxText set, the text is a text area's and so is the
// result (line breaks as LF); else both are the cipher's texts, as they are.
// The text's buffer (from malloc, textLength + 1 units) is the module's from
// here: it is wiped and freed as soon as the request holds the text, so a
// long text is never in memory three times. Null when memory ran out.
EMSCRIPTEN_KEEPALIVE OutcomeRecord* qv_convert(int mode, char16_t* text, std::uint32_t textLength,
                                               const char16_t* password, std::uint32_t passwordLength, int boxText) {
    try {
        auto outcome = std::make_unique<Outcome>();
        ConversionRequest request;
        {
            const std::unique_ptr<char16_t, TextBufferFree> owned(text, TextBufferFree{textLength + 1});
            const std::u16string_view view(text, textLength);
            request.mode = mode == 0 ? Mode::Encode : Mode::Decode;
            request.data = boxText ? front::BoxTextToData(view) : std::u16string(view);
        }
        request.password = textAt(password, passwordLength);
        outcome->mode = request.mode;
        PiecesControl control;
        control.threads = 1;
        outcome->result = front::Convert(request, control);
        // The text is no longer needed; its memory goes to the result.
        WipeSecret(request.data);
        std::u16string().swap(request.data);
        if (boxText) front::DataToBoxTextInPlace(outcome->result.text);
        return handOver(std::move(outcome));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The first step of an encoding that the page's workers search: the checks,
// and the parts the text is encoded in (one when the window keeps it whole;
// pieces of at most kMaxPartLength with asPieces, the user's choice after a
// single search failed). Freed with qv_plan_free. Null when memory ran out.
EMSCRIPTEN_KEEPALIVE PlanRecord* qv_plan_encode(const char16_t* text, std::uint32_t textLength,
                                                const char16_t* password, std::uint32_t passwordLength, int asPieces) {
    try {
        auto plan = std::make_unique<Plan>();
        ConversionRequest& request = plan->request;
        request.mode = Mode::Encode;
        request.data = front::BoxTextToData(std::u16string_view(text, textLength));
        request.password = textAt(password, passwordLength);
        request.asPieces = asPieces != 0;
        if (auto refused = refusal(request)) {
            auto outcome = std::make_unique<Outcome>();
            outcome->result = std::move(*refused);
            OutcomeRecord* record = handOver(std::move(outcome));
            if (!record) return nullptr;
            plan->refusal = address(record);
            return plan.release();
        }
        plan->plan = front::PlanEncoding(request.data, request.asPieces);
        for (const std::u16string_view part : plan->plan.parts) {
            plan->partBounds.push_back(static_cast<std::uint32_t>(part.data() - request.data.data()));
            plan->partBounds.push_back(static_cast<std::uint32_t>(part.size()));
        }
        plan->parts = static_cast<std::uint32_t>(plan->plan.parts.size());
        plan->bounds = address(plan->partBounds.data());
        plan->text = address(request.data.data());
        plan->textLength = units(request.data);
        return plan.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Where the plan's search stands while part `part` is searched, `tried`
// counters in all and `triedHere` of them in this part, after `seconds`; as
// the window's progress dialog words it. The record is the plan's, renewed
// by each call. Null when memory ran out.
EMSCRIPTEN_KEEPALIVE ProgressRecord* qv_plan_progress(Plan* plan, std::uint32_t part, double tried, double triedHere,
                                                      double seconds) {
    try {
        const PiecesProgress progress =
            plan->plan.progress(part, static_cast<std::uint64_t>(tried), static_cast<std::uint64_t>(triedHere));
        Plan::Progress& shown = plan->progress;
        shown.textShown = ToUtf16(front::SearchProgressText(progress, seconds, plan->plan.mayFail));
        shown.rateShown = seconds > 0 && tried > 0 ? ToUtf16(front::SearchRateText(tried / seconds)) : std::u16string();
        shown.steps = static_cast<std::uint32_t>(front::ProgressShare(progress) * front::kProgressSteps + 0.5);
        shown.text = address(shown.textShown.data());
        shown.textLength = units(shown.textShown);
        shown.rate = address(shown.rateShown.data());
        shown.rateLength = units(shown.rateShown);
        return &shown;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The last step: the pieces under the counters the workers found, -1 for a
// part where none passed. Gives the window's outcome of the same encoding.
EMSCRIPTEN_KEEPALIVE OutcomeRecord* qv_finish_encode(const Plan* plan, const std::int32_t* counters) {
    try {
        auto outcome = std::make_unique<Outcome>();
        const ConversionRequest& request = plan->request;
        try {
            // The page's key store is in memory; it fails, as the window's
            // does, only where it cannot be made at all.
            const ProviderContext context;
            std::vector<std::u16string> pieces;
            const auto& parts = plan->plan.parts;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                if (counters[i] < 0) throw ConversionError();
                pieces.push_back(EncodeWithCounter(context, std::u16string(parts[i]), request.password, counters[i]));
            }
            outcome->result.kind = Kind::Converted;
            outcome->result.text = front::DataToBoxText(JoinPieces(pieces, u"\n"));
            outcome->result.pieces = pieces.size();
        } catch (const KeyStoreError& error) {
            outcome->result = front::NotConnected(error);
        } catch (const ConversionError&) {
            // As front::Convert: a single search that pieces would split offers them.
            outcome->result = front::Failed(front::SearchFailedMessage(request.data.size()));
            outcome->result.piecesWouldHelp = !plan->plan.asPieces && request.data.size() > kMaxPartLength;
        } catch (const Error& error) {
            outcome->result = front::Failed(error.what());
        }
        return handOver(std::move(outcome));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE void qv_plan_free(PlanRecord* plan) {
    delete static_cast<Plan*>(plan);
}
EMSCRIPTEN_KEEPALIVE void qv_outcome_free(OutcomeRecord* outcome) {
    delete static_cast<Outcome*>(outcome);
}

// An outcome of kind `kind` whose every field says which it is, made as the
// conversions make theirs: the module's tests read it back through the
// page's reader, so a field or a kind the two name differently shows.
EMSCRIPTEN_KEEPALIVE OutcomeRecord* qv_outcome_for_tests(int kind) {
    auto outcome = std::make_unique<Outcome>();
    outcome->mode = kind % 2 ? Mode::Decode : Mode::Encode;
    outcome->result.kind = static_cast<Kind>(kind);
    outcome->result.text = u"text " + ToUtf16(std::to_string(kind));
    outcome->result.message = "message " + std::to_string(kind);
    outcome->result.pieces = static_cast<std::size_t>(kind) + 2;
    outcome->result.piecesWouldHelp = kind % 2 == 1;
    outcome->result.codePageThatHolds = 1250 + kind;
    return handOver(std::move(outcome));
}

// ------------------------------------------------- a worker's counter ranges

// The part (box text with CR LF, as the plan's text holds it) and the
// password as the search takes them; nothing when a character is not in the
// code page (the plan has refused such a text already).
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
// The first passing counter from .. to - 1, and how many counters that took;
// the record is the job's, renewed by each range.
EMSCRIPTEN_KEEPALIVE const RangeRecord* qv_range_search(RangeJob* job, std::uint32_t from, std::uint32_t to) {
    const RangeOutcome outcome = SearchCounterRange(job->password, job->data, from, to);
    job->last.found = outcome.passing ? 1 : 0;
    job->last.counter = outcome.passing ? static_cast<std::uint32_t>(*outcome.passing) : 0;
    job->last.tried = static_cast<std::uint32_t>(outcome.tried);
    return &job->last;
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
