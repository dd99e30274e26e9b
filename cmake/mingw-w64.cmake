# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain.
# The posix thread flavour is used: the core needs std::thread and std::mutex.
# TCU_WINDOWS_PREFIX (cache variable or environment) is where the static expat, libpng
# and wxWidgets built by tools/windows/build-deps.sh live.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TCU_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TCU_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TCU_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TCU_MINGW_TRIPLE}-windres)

if(NOT TCU_WINDOWS_PREFIX AND DEFINED ENV{TCU_WINDOWS_PREFIX})
  set(TCU_WINDOWS_PREFIX $ENV{TCU_WINDOWS_PREFIX})
endif()
set(TCU_WINDOWS_PREFIX "${TCU_WINDOWS_PREFIX}" CACHE PATH "Static Windows libraries (expat, libpng, wxWidgets)")

set(CMAKE_FIND_ROOT_PATH /usr/${TCU_MINGW_TRIPLE} ${TCU_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
