# SPDX-License-Identifier: GPL-3.0-or-later
# The window's catalogues: Qt's translator reads .qm files, which Qt
# Linguist's lconvert makes from the PO files the translators edit, so the
# PO files stay the one source. Entries still marked fuzzy are left out
# first (msgattrib), as msgfmt leaves them out of the tool's catalogues: a
# guess is not shown as a translation.
find_program(QUENDAVIR_LCONVERT lconvert
  HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" /usr/lib/qt6/bin
  NO_DEFAULT_PATH REQUIRED)
find_program(QUENDAVIR_MSGATTRIB msgattrib REQUIRED)

# quendavir_qt_catalogues(TARGET target PREFIX /i18n OUTPUT_DIR dir PO a.po b.po ...)
# builds <OUTPUT_DIR>/quendavir_<lang>.qm from each <lang>.po and builds them
# into TARGET as Qt resources under PREFIX.
function(quendavir_qt_catalogues)
  cmake_parse_arguments(ARG "" "TARGET;PREFIX;OUTPUT_DIR" "PO" ${ARGN})
  set(catalogues)
  foreach(po IN LISTS ARG_PO)
    get_filename_component(lang "${po}" NAME_WE)
    set(unfuzzy "${ARG_OUTPUT_DIR}/${lang}.po")
    set(qm "${ARG_OUTPUT_DIR}/quendavir_${lang}.qm")
    add_custom_command(OUTPUT "${qm}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${ARG_OUTPUT_DIR}"
      COMMAND ${QUENDAVIR_MSGATTRIB} --no-fuzzy --no-obsolete --no-location --no-wrap -o "${unfuzzy}" "${po}"
      # The language named outright: lconvert does not read it from the
      # PO header, and the window takes its direction from it.
      COMMAND ${QUENDAVIR_LCONVERT} -target-language ${lang} -i "${unfuzzy}" -o "${qm}"
      DEPENDS "${po}"
      VERBATIM)
    list(APPEND catalogues "${qm}")
  endforeach()
  string(MAKE_C_IDENTIFIER "${ARG_TARGET}_catalogues" name)
  # Format 1 carries no file times, so two builds of the same sources give
  # the same program.
  qt_add_resources(${ARG_TARGET} ${name}
    PREFIX "${ARG_PREFIX}"
    BASE "${ARG_OUTPUT_DIR}"
    FILES ${catalogues}
    OPTIONS --format-version 1)
endfunction()
