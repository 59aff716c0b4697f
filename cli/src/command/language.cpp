// SPDX-License-Identifier: GPL-3.0-or-later
#include "command/language.h"

#include <libintl.h>

#include <quendavir/front/translate.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quendavir::cli {
namespace {

constexpr char kDomain[] = "quendavir";

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

std::string CatalogueFolder(const std::string& installed) {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return installed;
    const std::filesystem::path beside = executable.parent_path() / ".." / "share" / "locale";
    if (std::filesystem::is_directory(beside, error)) return beside.lexically_normal().string();
    return installed;
}

std::optional<std::string> LanguageListFor(std::string_view locale) {
    // language[_territory][.codeset][@modifier]: the codeset says nothing of
    // the language, and the modifier is dropped with it.
    const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    const std::size_t underscore = name.find('_');
    if (underscore == std::string_view::npos || underscore == 0) return std::string(name);
    return std::string(name) + ":" + std::string(name.substr(0, underscore));
}

void UseUsersLanguage(const std::string& installedCatalogues) {
    // Only these two: LC_NUMERIC stays "C", so that printf's decimal point
    // stays '.', and the rest are not the tool's business.
    std::setlocale(LC_CTYPE, "");
    if (!std::setlocale(LC_MESSAGES, "")) {
        // The locale named is not generated here (a user's LANG=de_DE.UTF-8
        // on a server with C.UTF-8 only). glibc then speaks English, though
        // the catalogue needs no locale: a C.UTF-8 one honours LANGUAGE,
        // which is set from the name when the user has not set it.
        std::setlocale(LC_MESSAGES, "C.UTF-8");
        if (!environment("LANGUAGE")) {
            for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
                const char* value = environment(name);
                if (!value) continue;
                if (const auto list = LanguageListFor(value)) ::setenv("LANGUAGE", list->c_str(), 1);
                break;
            }
        }
    }
    ::bindtextdomain(kDomain, CatalogueFolder(installedCatalogues).c_str());
    // The tool writes UTF-8 whatever the locale's character set.
    ::bind_textdomain_codeset(kDomain, "UTF-8");
    ::textdomain(kDomain);
    front::SetTranslator([](const char* english) {
        const char* translated = ::dgettext(kDomain, english);
        return translated == english ? std::string() : std::string(translated);
    });
}

bool SpeaksEnglish() {
    // A catalogue in use gives its header for the empty word; none gives "".
    return *::dgettext(kDomain, "") == '\0';
}

}  // namespace quendavir::cli
