// SPDX-License-Identifier: GPL-3.0-or-later
// The language the words are said in. Each face chooses where translations
// come from (the window Qt's translator, the tool gettext, the web page the
// catalogues built into it) and sets it once at start, before any thread
// asks for a word. With none set, and for a word a catalogue lacks or leaves
// empty, the words stay English: never a blank.
//
// The catalogues are made from the English words: `Tr("...")` and
// `N_("...")` around a literal is what the extractor (xgettext, see
// po/README.md) collects. Numbers and names go into a word as %1 ... %9
// (Fill), so a translation may put them where its grammar wants them.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// Marks a literal for the catalogues where it is kept untranslated (in a
// table) and translated where it is used, with Tr().
#define N_(english) english

namespace quendavir::front {

// Gives the translation of an English word, or an empty string for none.
using Translator = std::function<std::string(const char* english)>;

// Sets where the words' translations come from; an empty one keeps English.
void SetTranslator(Translator translator);

// `english` in the user's language, or `english` itself where there is no
// translation.
std::string Tr(const char* english);

// `pattern` with %1 ... %9 replaced by `values` in turn (each once or more,
// in any order); "%%" is a percent sign, and any other % stays as it is.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// A caption as a screen reader or the web page says it: its access-key
// marker dropped ("&Encode" -> "Encode", "&&" -> "&").
std::string WithoutAccessKey(std::string_view caption);
// The character a caption's marker points at, as UTF-8 ("&Encode" -> "E");
// empty for none.
std::string AccessKey(std::string_view caption);

}  // namespace quendavir::front
