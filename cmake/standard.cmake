# Settings and warnings shared by every target of our own. Third-party
# targets never link these, so their headers do not trip our warnings.
add_library(zorbel_standard_settings INTERFACE)
target_compile_features(zorbel_standard_settings INTERFACE cxx_std_20)
target_include_directories(zorbel_standard_settings INTERFACE ${PROJECT_SOURCE_DIR})
# Where tests find the SAT's public test material: the copy carried in
# testdata/, unless ZORBEL_FIXTURES names another folder when configuring
# (-DZORBEL_FIXTURES_DIR=... also works). At test time ZORBEL_FIXTURES in the
# environment still wins over this compiled-in default.
if(DEFINED ENV{ZORBEL_FIXTURES} AND NOT "$ENV{ZORBEL_FIXTURES}" STREQUAL "")
  set(default_fixtures "$ENV{ZORBEL_FIXTURES}")
else()
  set(default_fixtures "${PROJECT_SOURCE_DIR}/testdata")
endif()
set(ZORBEL_FIXTURES_DIR "${default_fixtures}" CACHE PATH "Folder of the SAT public test material")
target_compile_definitions(zorbel_standard_settings INTERFACE
  ZORBEL_VERSION="${PROJECT_VERSION}"
  ZORBEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  ZORBEL_FIXTURES_DIR="${ZORBEL_FIXTURES_DIR}")

add_library(zorbel_standard_warnings INTERFACE)
target_compile_options(zorbel_standard_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Wunused -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
  $<$<BOOL:${ZORBEL_WERROR}>:-Werror>)

if(ZORBEL_SANITIZE)
  target_compile_options(zorbel_standard_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zorbel_standard_settings INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz build: every library of ours carries coverage for libFuzzer and
# the sanitizers; fuzz/ links the fuzzer's driver into its targets.
if(ZORBEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "-DZORBEL_FUZZ=ON needs clang: configure with CC=clang CXX=clang++")
  endif()
  target_compile_options(zorbel_standard_settings INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(zorbel_standard_settings INTERFACE -fsanitize=address,undefined)
endif()

# zorbel_library(NAME SOURCES... [LIBS ...]) adds a static library of ours.
function(zorbel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A folder with headers only (or nothing yet).
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE zorbel_standard_settings ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC zorbel_standard_settings ${ARG_LIBS}
                                PRIVATE zorbel_standard_warnings)
endfunction()

# zorbel_test(NAME SOURCES... LIBS ...) adds a GoogleTest executable whose
# cases CTest discovers one by one.
function(zorbel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zorbel_standard_settings zorbel_standard_warnings
                                        ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # No ENVIRONMENT here: a ZORBEL_FIXTURES given to ctest reaches the test.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# zorbel_bench(NAME SOURCES... LIBS ...) adds a Google Benchmark executable,
# built only with -DZORBEL_BENCH=ON.
function(zorbel_bench name)
  if(NOT ZORBEL_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zorbel_standard_settings zorbel_standard_warnings
                                        ${ARG_LIBS} benchmark::benchmark)
endfunction()

# zorbel_folder(NAME [DIRS subdir...] [LIBS ...] [TEST_LIBS ...] [EXCLUDE file...])
# builds one subsystem folder: every *.cc of the folder (and of DIRS) goes
# into the library NAME, except *_test.cc (the test executable NAME_tests)
# and *_bench.cc (one benchmark executable each). Adding a file needs no
# edit here.
function(zorbel_folder name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS;TEST_LIBS;EXCLUDE" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  foreach(dir IN LISTS ARG_DIRS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cc)
  endforeach()
  file(GLOB all CONFIGURE_DEPENDS ${patterns})
  set(lib_sources "")
  set(test_sources "")
  set(bench_sources "")
  foreach(f IN LISTS all)
    get_filename_component(base ${f} NAME)
    if(base IN_LIST ARG_EXCLUDE)
      continue()
    elseif(base MATCHES "_test\\.cc$")
      list(APPEND test_sources ${f})
    elseif(base MATCHES "_bench\\.cc$")
      list(APPEND bench_sources ${f})
    else()
      list(APPEND lib_sources ${f})
    endif()
  endforeach()
  zorbel_library(${name} SOURCES ${lib_sources} LIBS ${ARG_LIBS})
  if(test_sources)
    zorbel_test(${name}_tests SOURCES ${test_sources} LIBS ${name} ${ARG_TEST_LIBS})
  endif()
  foreach(f IN LISTS bench_sources)
    get_filename_component(bench_name ${f} NAME_WE)
    zorbel_bench(${bench_name} SOURCES ${f} LIBS ${name} ${ARG_TEST_LIBS})
  endforeach()
endfunction()
