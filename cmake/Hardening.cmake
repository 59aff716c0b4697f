# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening Debian builds its packages with (dpkg-buildflags, hardening=+all):
# fortified C library calls, stack protection, read-only relocations bound at
# start (full RELRO) and position-independent executables. For the optimised
# builds, which are what ships and what the tests run; not with sanitizers or
# fuzzing, which bring their own checks and do not combine with fortification.
include(CheckPIESupported)
option(QUENDAVIR_HARDEN "Harden optimised builds as Debian does (off only to measure what it costs)" ON)

if(QUENDAVIR_HARDEN AND NOT QUENDAVIR_SANITIZE AND NOT QUENDAVIR_FUZZ)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options(
    "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    "$<${optimised}:-fstack-protector-strong;-fstack-clash-protection>"
    "$<${optimised}:-Wformat;-Werror=format-security>")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    add_compile_options("$<${optimised}:-fcf-protection>")
  endif()
  add_link_options("$<${optimised}:LINKER:-z,relro;LINKER:-z,now>")
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
