# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit ARM Linux with Debian's cross compiler and the
# arm64 multiarch packages (nettle-dev:arm64, libgtest-dev:arm64); the
# programs and tests run under qemu-user. Used by scripts/test-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# pkg-config must see the arm64 libraries, never the build machine's own.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# No -L /usr/aarch64-linux-gnu: that prefix's loader comes from the cross
# compiler's own C library, and with the arm64 libraries of the multiarch
# packages beside it a program that starts a thread hangs. The arm64 C library
# (libc6:arm64, which the packages above bring) has its loader where qemu
# looks by default.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
