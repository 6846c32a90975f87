# The static Linux build (-DZORBEL_ESTATICO=ON, the default on Linux): every
# program links its libraries as static archives, glibc and its unwinder (libgcc_s) alone shared.
# Debian's own archives where they fit (libcrypto.a, libssl.a, libsqlite3.a,
# libpng16.a, libz.a, libsoci_*.a, libstdc++), and for the rest
# (libxml2 without ICU, xmlsec1, libharu, cpp-httplib, libpq without GSSAPI
# and LDAP) the prefix that scripts/lib/estatico builds from Debian's source
# packages. A run then maps only the pages of the code it calls, and a
# PostgreSQL run loads no second TLS stack or directory services.
# -DZORBEL_ESTATICO=OFF builds the programs on Debian's shared libraries, as a
# distribution's package does. A Windows build is static through its own
# prefix (cmake/mingw-w64.cmake) and ignores this.
if(WIN32)
  set(ZORBEL_ESTATICO OFF)
  return()
endif()
option(ZORBEL_ESTATICO "Link the programs' libraries statically (glibc and libgcc_s shared)" ON)
# The libraries found are cached: a build folder configured the other way
# (or before this option existed) would keep its shared objects or archives.
# Forget them when the choice changes, so that they are looked for again.
if(NOT DEFINED CACHE{ZORBEL_ESTATICO_HALLADAS} OR
   NOT "${ZORBEL_ESTATICO_HALLADAS}" STREQUAL "${ZORBEL_ESTATICO}")
  get_cmake_property(cacheadas CACHE_VARIABLES)
  foreach(v IN LISTS cacheadas)
    if(v MATCHES "(_LIBRARY|_LIBRARIES|_LIBRARY_RELEASE|_LIBRARY_DEBUG)$|^SOCI_|^HPDF_|^OPENSSL_|^ZLIB_|^PNG_|^LIBXML2_|^SQLite3_|^PostgreSQL_|^ODBC_|^XMLSEC1|^CPP_HTTPLIB|^pkgcfg_lib_|^__pkg_config_")
      unset(${v} CACHE)
    endif()
  endforeach()
  set(ZORBEL_ESTATICO_HALLADAS "${ZORBEL_ESTATICO}" CACHE INTERNAL "")
endif()
if(NOT ZORBEL_ESTATICO)
  return()
endif()
if(ZORBEL_SANITIZE OR ZORBEL_FUZZ)
  message(FATAL_ERROR "The sanitizers need the shared build: configure with -DZORBEL_ESTATICO=OFF")
endif()

set(ZORBEL_ESTATICO_PREFIX "${PROJECT_SOURCE_DIR}/build/estatico/prefix" CACHE PATH
    "Where scripts/lib/estatico installs the static libraries built from Debian's sources")
foreach(sello libxml2 xmlsec1 libharu cpp-httplib postgresql-15)
  if(NOT EXISTS "${ZORBEL_ESTATICO_PREFIX}/sellos/${sello}")
    message(FATAL_ERROR "The static build needs ${ZORBEL_ESTATICO_PREFIX} "
                        "(missing: ${sello}): run scripts/lib/estatico first, or configure "
                        "with -DZORBEL_ESTATICO=OFF for Debian's shared libraries.")
  endif()
endforeach()

# The prefix before the system: its libxml2, xmlsec1, libharu and httplib.h.
list(PREPEND CMAKE_PREFIX_PATH "${ZORBEL_ESTATICO_PREFIX}")
set(ENV{PKG_CONFIG_PATH} "${ZORBEL_ESTATICO_PREFIX}/lib/pkgconfig")
include_directories(BEFORE SYSTEM "${ZORBEL_ESTATICO_PREFIX}/include")
# A library's archive before its shared object in the same folder; what has
# no archive (the tests' and benchmarks' own tools) stays shared.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .so)
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(ZLIB_USE_STATIC_LIBS TRUE)

# libpq from the prefix, with the two support archives it needs.
set(ZORBEL_LIBPQ_ESTATICO
    "${ZORBEL_ESTATICO_PREFIX}/lib/libpq.a"
    "${ZORBEL_ESTATICO_PREFIX}/lib/libpgcommon_shlib.a"
    "${ZORBEL_ESTATICO_PREFIX}/lib/libpgport_shlib.a")

# Our code and the prefix's in sections of their own, so that the link keeps
# only what a program calls.
target_compile_options(zorbel_standard_settings INTERFACE -ffunction-sections -fdata-sections)
target_link_options(zorbel_standard_settings INTERFACE -Wl,--gc-sections)
# The C++ runtime into every program, except those that link Qt (a shared
# library built on the shared runtime: the window and its tests), which set
# the property ZORBEL_RUNTIME_COMPARTIDO. The unwinder stays the system's
# libgcc_s (as glibc, part of every Debian system): glibc unwinds its own
# frames (an exception thrown inside std::call_once crosses pthread_once)
# with the libgcc_s it loads, and a second unwinder linked into the program
# aborts there, as it does under an exception thrown by a library loaded
# at run time (SOCI's ODBC backend) on the shared runtime.
target_link_options(zorbel_standard_settings INTERFACE
  "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:ZORBEL_RUNTIME_COMPARTIDO>>>:-static-libstdc++>")
