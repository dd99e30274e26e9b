# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build (cross-compiled with cmake/mingw-w64.cmake): tcu-cli.exe, tcu-tuner.exe
# and the wx-free unit tests, all statically linked. The simulated controller and everything
# that needs it (the window's --demo, the simulator tests) stay Linux programs.
#
# TCU_WINDOWS_PREFIX holds the static expat, libpng and wxWidgets of tools/windows/build-deps.sh.

if(NOT TCU_WINDOWS_PREFIX)
  message(FATAL_ERROR "Set TCU_WINDOWS_PREFIX to the folder printed by tools/windows/build-deps.sh")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# No DLL beyond Windows' own: the C++ runtime and the threads library go in whole.
add_link_options(-static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)

# ---------------------------------------------------------------------------
# Core: the same sources as on Linux; each POSIX file has a *_win32.cpp twin beside it and
# compiles to nothing here.
file(GLOB CORE_SOURCES CONFIGURE_DEPENDS
  src/platform/*.cpp src/model/*.cpp src/math/*.cpp src/link/*.cpp src/files/*.cpp src/live/*.cpp
  src/graphs/*.cpp src/transfers/*.cpp)
list(FILTER CORE_SOURCES EXCLUDE REGEX "_(panel|page)\\.cpp$")
add_library(tcu_core STATIC ${CORE_SOURCES})
target_include_directories(tcu_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
# SetupAPI and the configuration manager give the port drop-down Device Manager's names.
target_link_libraries(tcu_core PUBLIC Threads::Threads setupapi cfgmgr32)

# Icon, manifest and version record of one program.
set(TCU_ICON_FILE ${CMAKE_BINARY_DIR}/tcu-tuner.ico)
set(TCU_MANIFEST_FILE ${CMAKE_SOURCE_DIR}/cmake/tcu.manifest)
add_custom_command(
  OUTPUT ${TCU_ICON_FILE}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/windows/make_icon.py ${TCU_ICON_FILE}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/windows/make_icon.py
  COMMENT "Drawing the program icon")
function(tcu_windows_resources target description wx_include)
  set(TCU_RC_PROGRAM ${target})
  set(TCU_RC_DESCRIPTION "${description}")
  set(TCU_RC_WX_INCLUDE "${wx_include}")
  set(rc ${CMAKE_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows-resources.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${TCU_ICON_FILE};${TCU_MANIFEST_FILE}")
  target_sources(${target} PRIVATE ${rc} ${TCU_ICON_FILE})
endfunction()

# Headless command-line tool.
file(GLOB CLI_SOURCES CONFIGURE_DEPENDS cli/*.cpp)
add_executable(tcu-cli ${CLI_SOURCES})
target_link_libraries(tcu-cli PRIVATE tcu_core)
tcu_windows_resources(tcu-cli "TCU command-line tool" "")

# ---------------------------------------------------------------------------
# Unit tests of the core, run under Wine by tools/windows/test-windows.sh. GoogleTest is built
# from Debian's source package (googletest). Tests that need POSIX calls themselves (fork,
# rlimit, mkdtemp, symbolic links) are left out; so are the port names read from /dev and /sys,
# which Windows takes from its registry and Device Manager instead.
set(TCU_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TCU_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
file(GLOB CORE_TESTS CONFIGURE_DEPENDS tests/core/*.cpp)
list(FILTER CORE_TESTS EXCLUDE REGEX
     "tests/core/(map_file|live_graph|serial_port_names)_test\\.cpp$")
add_executable(test_core ${CORE_TESTS})
target_link_libraries(test_core PRIVATE tcu_core gtest_main)

# ---------------------------------------------------------------------------
# The window.
if(NOT TCU_BUILD_GUI)
  return()
endif()
set(WX_CONFIG ${TCU_WINDOWS_PREFIX}/bin/wx-config)
set(WX_LIBS xrc,xml,adv,core,base)
execute_process(COMMAND ${WX_CONFIG} --static=yes --unicode=yes --cxxflags
  OUTPUT_VARIABLE WX_CXXFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WX_CONFIG} --static=yes --unicode=yes --libs ${WX_LIBS}
  OUTPUT_VARIABLE WX_LDFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WX_CONFIG} --static=yes --unicode=yes --rescomp
  OUTPUT_VARIABLE WX_RESCOMP OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(WX_CXXFLAGS UNIX_COMMAND "${WX_CXXFLAGS}")
separate_arguments(WX_LDFLAGS UNIX_COMMAND "${WX_LDFLAGS}")
# The include folders wx's own resources (cursors, bitmaps) are found in.
string(REGEX MATCHALL "--include-dir[= ][^ ]+" WX_RC_INCLUDES "${WX_RESCOMP}")
set(WX_RC_FLAGS "")
foreach(inc ${WX_RC_INCLUDES})
  string(REGEX REPLACE "--include-dir[= ]" "" dir "${inc}")
  string(APPEND WX_RC_FLAGS " -I${dir}")
endforeach()
string(APPEND CMAKE_RC_FLAGS "${WX_RC_FLAGS}")

# Page layouts are XRC files compiled into the binary (the host's wxrc writes plain C++).
find_program(WXRC wxrc REQUIRED)
file(GLOB PAGE_XRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/pages/*.xrc)
list(SORT PAGE_XRC)
set(XRC_CPP ${CMAKE_BINARY_DIR}/xrc_resources.cpp)
add_custom_command(
  OUTPUT ${XRC_CPP}
  COMMAND ${WXRC} -c -o ${XRC_CPP} ${PAGE_XRC}
  DEPENDS ${PAGE_XRC}
  COMMENT "Compiling page layouts")

file(GLOB GUI_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/app/*.cpp
  ${CMAKE_SOURCE_DIR}/src/pages/*.cpp
  ${CMAKE_SOURCE_DIR}/src/graphs/*_panel.cpp
  ${CMAKE_SOURCE_DIR}/src/live/*_page.cpp)
list(FILTER GUI_SOURCES EXCLUDE REGEX "src/app/main\\.cpp$")
add_library(tcu_gui STATIC ${GUI_SOURCES} ${XRC_CPP})
target_include_directories(tcu_gui PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
target_compile_options(tcu_gui PUBLIC ${WX_CXXFLAGS})
target_link_libraries(tcu_gui PUBLIC tcu_core ${WX_LDFLAGS})

# A window program (no console of its own); standard output and error still reach a console
# or file the caller gives it.
add_executable(tcu-tuner WIN32 ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(tcu-tuner PRIVATE tcu_gui)
tcu_windows_resources(tcu-tuner "TCU tuning tool"
  "#define wxUSE_NO_MANIFEST 1\n#include \"wx/msw/wx.rc\"")
