# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the posix threads variant: the win32
# variant of GCC 12 has no std::thread or std::mutex). The project links its programs statically
# (see the top-level CMakeLists.txt), so each is one .exe that needs only the system's DLLs;
# only the programs that use Qt's DLLs share their C++ runtime DLLs. Programs and tests run
# through wine.
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# The Windows builds of libcurl, GoogleTest, Boost.Regex and cpp-httplib come from
# scripts/build-windows-deps.sh, into KELVRANE_WINDOWS_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

set(KELVRANE_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-windows-deps/prefix"
    CACHE PATH "Where scripts/build-windows-deps.sh installed the Windows libraries")
get_filename_component(KELVRANE_WINDOWS_DEPS "${KELVRANE_WINDOWS_DEPS}" ABSOLUTE)

# Libraries and headers come from the mingw-w64 sysroot and the Windows dependencies only;
# programs (the compiler's helpers) from the build machine.
# Qt for Windows (scripts/build-qt-windows.sh), when the window program is built.
set(KELVRANE_WINDOWS_QT "" CACHE PATH "Qt for Windows, from scripts/build-qt-windows.sh")
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${KELVRANE_WINDOWS_DEPS} ${KELVRANE_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the Windows dependencies' .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${KELVRANE_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Tests and their discovery run through wine. Debian's wine64 package has no `wine` command;
# its launcher sits in wine's own folder.
find_program(KELVRANE_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KELVRANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVRANE_WINE})
endif()
# The test lists are read when ctest runs, not while building, so that a build starts no wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
