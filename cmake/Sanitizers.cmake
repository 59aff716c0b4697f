# SPDX-License-Identifier: GPL-3.0-or-later
# QUENDAVIR_SANITIZE applies to every target of the build, libraries and tests alike.
if(QUENDAVIR_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${QUENDAVIR_SANITIZE}")
  foreach(_s IN LISTS _sanitizers)
    if(NOT _s MATCHES "^(address|undefined|thread)$")
      message(FATAL_ERROR "QUENDAVIR_SANITIZE: unknown sanitizer '${_s}'")
    endif()
  endforeach()
  set(_flags "-fsanitize=${QUENDAVIR_SANITIZE}" -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_compile_options(${_flags})
  add_link_options(${_flags})
endif()
