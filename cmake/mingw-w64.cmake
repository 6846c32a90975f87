# CMake toolchain for 64-bit Windows, cross-built on Debian with MinGW-w64
# (POSIX threads: std::thread and std::mutex work). Libraries are looked for
# only in the prefix that scripts/windows fills, and in the compiler's own
# sysroot (the Windows system libraries, zlib). Programs the build runs -
# tests, and GoogleTest's discovery of them - run under wine, in a
# WINEPREFIX of the build's own.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DZORBEL_WINDOWS_PREFIX=build/windows/prefix ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZORBEL_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZORBEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORBEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORBEL_MINGW}-windres)
set(CMAKE_AR ${ZORBEL_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZORBEL_MINGW}-ranlib CACHE FILEPATH "")

if(NOT ZORBEL_WINDOWS_PREFIX)
  get_filename_component(ZORBEL_WINDOWS_PREFIX
                         "${CMAKE_CURRENT_LIST_DIR}/../build/windows/prefix" ABSOLUTE)
endif()
set(ZORBEL_WINDOWS_PREFIX "${ZORBEL_WINDOWS_PREFIX}" CACHE PATH
    "Where scripts/windows installs the libraries built for Windows")
# try_compile projects load this file again: they get the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZORBEL_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${ZORBEL_WINDOWS_PREFIX} /usr/${ZORBEL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# zlib's static library rather than its DLL's import library (both are in
# the sysroot).
set(ZLIB_USE_STATIC_LIBS ON)
# pkg-config reads only the prefix's .pc files (and zlib's of the sysroot).
set(ENV{PKG_CONFIG_LIBDIR} "${ZORBEL_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${ZORBEL_MINGW}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The C and C++ runtimes and winpthread go into each program: nothing to
# carry beside the .exe.
# No link time stamped in the program's header either: an unchanged program
# relinked is the same file, and the package is not made again for it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
# The Windows libraries the static OpenSSL, SQLite, SOCI's ODBC backend and
# cpp-httplib call, at the end of every link line, before CMake's usual ones.
# (A cache entry: CMake's Windows platform file would replace an _INIT value.)
# It ends with -Bstatic: CMake may switch the linker back to -Bdynamic after
# an archive it names with -l (odbc32's), and the C++ runtime the compiler
# adds last would then be its DLL.
set(ZORBEL_WINDOWS_LIBRARIES "-lws2_32 -lcrypt32 -lbcrypt -lodbc32 -lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32 -Wl,-Bstatic")
set(CMAKE_C_STANDARD_LIBRARIES "${ZORBEL_WINDOWS_LIBRARIES}" CACHE STRING "Libraries every C program links")
set(CMAKE_CXX_STANDARD_LIBRARIES "${ZORBEL_WINDOWS_LIBRARIES}" CACHE STRING "Libraries every C++ program links")

# Wine runs what the build runs. The first start in a new WINEPREFIX creates
# it (about 10 s); wine-mono and wine-gecko are not asked for.
get_filename_component(ZORBEL_WINEPREFIX "${ZORBEL_WINDOWS_PREFIX}/../wine" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEDEBUG=-all WINEPREFIX=${ZORBEL_WINEPREFIX} WINEDLLOVERRIDES=mscoree,mshtml= wine)
