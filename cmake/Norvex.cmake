# Project-wide settings and helpers for the module's own targets.

# Boost is header-only here; the cross compiler sees it through a directory that
# holds only a link to it, never /usr/include itself (that would pull in glibc).
set(NORVEX_BOOST_SHIM ${CMAKE_BINARY_DIR}/boost-shim)
if(NOT EXISTS /usr/include/boost/version.hpp)
  message(FATAL_ERROR "Boost headers not found in /usr/include/boost (run tools/install-deps)")
endif()
file(MAKE_DIRECTORY ${NORVEX_BOOST_SHIM})
file(CREATE_LINK /usr/include/boost ${NORVEX_BOOST_SHIM}/boost SYMBOLIC)

# Paths under the source tree are written relative to it into every object (__FILE__, debug line
# tables), so that objects do not depend on where the clone lies and addr2line names files as the
# tree does.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

# A compiler cache, when the machine has one, shared by every clone of the project: ccache rewrites
# the command line's paths under the source tree relative, and the prefix map above keeps the
# clone's path out of the objects, so a fresh clone hits what another clone compiled. It only
# speeds builds up; without it all still builds.
find_program(NORVEX_CCACHE ccache)
if(NORVEX_CCACHE AND NOT DEFINED CMAKE_CXX_COMPILER_LAUNCHER)
  set(_norvex_ccache_env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR})
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${_norvex_ccache_env} ${NORVEX_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${_norvex_ccache_env} ${NORVEX_CCACHE})
endif()

# Executables run under Wine, each in a prefix, a wineserver and an Xvfb display of its own, so
# that test programs (window programs too) run side by side and never meet another run's.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine-run --tree ${CMAKE_BINARY_DIR} --xvfb)

# Line tables and function names are all a crash needs (Wine prints module offsets, which
# x86_64-w64-mingw32-addr2line -f -C -e FILE turns into functions and lines); full debug
# information costs a third more compile time and two and a half times the space.
add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)

add_library(norvex_options INTERFACE)
target_compile_definitions(norvex_options INTERFACE
  UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00 STRICT)
target_compile_options(norvex_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Werror -Wno-missing-field-initializers>)
target_include_directories(norvex_options INTERFACE ${CMAKE_SOURCE_DIR})
target_include_directories(norvex_options SYSTEM INTERFACE ${NORVEX_BOOST_SHIM})
if(NORVEX_TESTS)
  # Test builds also check the engine's own contracts (engine/EngineAssert.h).
  target_compile_definitions(norvex_options INTERFACE _GLIBCXX_ASSERTIONS NORVEX_CHECKED)
endif()

# Unity batches: the sources of a target are compiled a few at a time as one translation unit,
# so the Windows, COM, standard and GoogleTest headers are parsed once per batch instead of once
# per source (on two cores the whole build takes a quarter of the time). Names at namespace scope
# in a source, also in anonymous namespaces, must therefore be unique within their target.
# -DNORVEX_UNITY=OFF compiles every source on its own (what an editor's checker sees).
option(NORVEX_UNITY "Compile each target's sources in unity batches" ON)
set(NORVEX_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
function(norvex_unity target)
  if(NORVEX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NORVEX_UNITY_BATCH})
    # Everything in a batch counts as included from a header; the warning about types with
    # internal linkage in headers then fires on every test fixture in an anonymous namespace.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Win32 libraries the module and its tests link.
set(NORVEX_WIN32_LIBS
  ole32 oleaut32 uuid user32 gdi32 gdiplus msimg32 comctl32 comdlg32 shell32 shlwapi
  uxtheme version advapi32 kernel32)

# norvex_library(NAME [DEPS libs...]): one static library from every .cpp in the folder
# and its subfolders, except tests/.
function(norvex_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC norvex_options ${A_DEPS} ${NORVEX_WIN32_LIBS})
    norvex_unity(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE norvex_options ${A_DEPS} ${NORVEX_WIN32_LIBS})
  endif()
endfunction()

# Test sources are compiled at -O1: they drive the libraries (built at -O2, as shipped) and
# take most of the compile time; -O1 compiles them in under three quarters of the time.
function(norvex_test_optimisation target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
endfunction()

# Every test's time limit: it only ends a hang, so it is far beyond what a program needs on a
# machine loaded with other work (the longest take a few minutes then).
set(NORVEX_TEST_TIMEOUT 900)

# norvex_tests(NAME [DEPS libs...] [TIMEOUT s] [SHARDS n] [SOURCES extra...] [DIR folder]):
# one GoogleTest executable from tests/*.cpp and tests/*.rc (or those of DIR), one ctest entry
# with a time limit, or with SHARDS n entries NAME_0 to NAME_n-1 that each run every n-th test
# (GoogleTest's sharding): ctest runs them side by side, each in a Wine prefix and on a display
# of its own, and no one entry's time comes near its limit on a busy machine.
function(norvex_tests name)
  if(NOT NORVEX_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT;DIR;SHARDS" "DEPS;SOURCES" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR tests)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.rc)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE norvex_options ${A_DEPS} norvex_gtest_main ${NORVEX_WIN32_LIBS})
  norvex_unity(${name})
  norvex_test_optimisation(${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT ${NORVEX_TEST_TIMEOUT})
  endif()
  if(NOT A_SHARDS OR A_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
    return()
  endif()
  math(EXPR last "${A_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}_${shard} COMMAND ${name})
    set_tests_properties(${name}_${shard} PROPERTIES TIMEOUT ${A_TIMEOUT}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
