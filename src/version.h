// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The project's version: the window title and every program's --version. The build sets
// TCU_VERSION from the CMake project version.

#ifndef TCU_VERSION
#define TCU_VERSION "1.06"
#endif

inline constexpr char kProgramVersion[] = TCU_VERSION;
