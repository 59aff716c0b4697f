# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in a build folder makes
# quendavir_<version>_<arch>.deb from what `cmake --install` installs, with
# the dependencies that dpkg-shlibdeps finds for the programs.
include(GNUInstallDirs)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quendavir)
set(CPACK_PACKAGE_VENDOR quendavir)
set(CPACK_PACKAGE_CONTACT "quendavir developers <dev@quendavir.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool's tab completion (installed under share/bash-completion) is read
# only by the bash-completion package; without it the completion lies unused.
# Qt's own words (a text box's menu, a dialog's buttons) in the window's
# language come from qt6-translations-l10n, and the glyphs of the scripts the
# catalogues are written in (Thai, Arabic, Hebrew, Greek, Cyrillic) from
# fonts-noto-core; without them the window is in English there, or shows
# boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion, qt6-translations-l10n, fonts-noto-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "encipher texts into a legacy one-line encoded format, and back
A window (quendavir) and a command-line tool (quendavir-cli) that turn a text
and a password into the one-line encoded texts of a legacy program, and back,
byte for byte. The key has only 40 bits: use it to exchange texts with people
who use the legacy program, not to protect secrets that matter.")

# Debian's packages carry no .comment section (the compiler's version
# strings), which CPack's strip leaves; taken out as the programs are installed.
if(CMAKE_OBJCOPY)
  install(CODE "
    foreach(program quendavir quendavir-cli)
      set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
      if(EXISTS \"\${path}\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${path}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()")
endif()
include(GNUInstallDirs)
# The web page that scripts/build-web makes, for copying to any computer,
# with its SHA-256 to check a copy by; a build without it packages the rest.
install(FILES ${PROJECT_SOURCE_DIR}/build/web/quendavir.html ${PROJECT_SOURCE_DIR}/build/web/quendavir.html.sha256
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quendavir OPTIONAL)

include(CPack)
