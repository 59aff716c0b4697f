// SPDX-License-Identifier: GPL-3.0-or-later
// The language the tool speaks: the user's, as gettext chooses it from
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG, with the words from the
// catalogues (po/*.po, built into quendavir.mo files).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quendavir::cli {

// Where the catalogues lie: <the executable's folder>/../share/locale when
// that exists (the build tree, and an installed /usr/bin/quendavir-cli beside
// /usr/share/locale), else `installed`, the folder the tool was built for.
std::string CatalogueFolder(const std::string& installed);

// The LANGUAGE list that stands for a locale name glibc could not load
// ("de_DE.UTF-8" -> "de_DE:de", "ru" -> "ru"); nothing for C and POSIX.
std::optional<std::string> LanguageListFor(std::string_view locale);

// Sets the locale's character type and messages from the environment and the
// front's translator to the catalogue of the user's language. Numbers keep
// the C locale's form: the front formats the figures itself. A LANG that
// names a locale not generated on this machine still chooses the language
// of the tool's words.
void UseUsersLanguage(const std::string& installedCatalogues);

// Whether the tool's words are English: no catalogue is in use.
bool SpeaksEnglish();

}  // namespace quendavir::cli
