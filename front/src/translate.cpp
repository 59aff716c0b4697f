// SPDX-License-Identifier: GPL-3.0-or-later
#include <quendavir/front/translate.h>

#include <utility>

namespace quendavir::front {
namespace {

Translator& translator() {
    // A function-local static, built on first use and empty until SetTranslator runs. It has no
    // lock, which is why it is set before any thread calls Tr.
    static Translator current;
    return current;
}

}  // namespace

void SetTranslator(Translator translator) {
    // The parameter named `translator` hides the function, so the call is qualified.
    front::translator() = std::move(translator);
}

std::string Tr(const char* english) {
    if (const Translator& translate = translator()) {
        std::string translated = translate(english);
        // An empty answer counts as no translation, so the English comes back rather than a blank.
        if (!translated.empty()) return translated;
    }
    return english;
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string filled;
    filled.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // "%%" is consumed first, so "%%1" gives a literal "%1", not a value.
        if (c == '%' && next == '%') {
            filled += '%';
            ++i;
        } else if (c == '%' && next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < values.size()) {
            filled += values.begin()[next - '1'];
            ++i;
        } else {
            filled += c;
        }
    }
    return filled;
}

std::string WithoutAccessKey(std::string_view caption) {
    std::string name;
    name.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // Each '&' is dropped and the next byte is kept, so "&&" gives "&" and "Save &As" gives
        // "Save As". A trailing '&' has nothing after it and is kept.
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        name += caption[i];
    }
    return name;
}

std::string AccessKey(std::string_view caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        // An "&&" pair is skipped whole, so its second '&' never counts as a marker.
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        std::size_t end = i + 2;  // the whole UTF-8 character
        while (end < caption.size() && (static_cast<unsigned char>(caption[end]) & 0xC0) == 0x80) ++end;
        return std::string(caption.substr(i + 1, end - i - 1));
    }
    return {};
}

}  // namespace quendavir::front
