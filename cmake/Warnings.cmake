# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings for the project's own targets.
function(quendavir_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
endfunction()
