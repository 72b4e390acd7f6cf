# GoogleTest, cross-built from the distribution's source package.
set(NORVEX_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest source tree")
if(NOT EXISTS ${NORVEX_GTEST_SRC}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${NORVEX_GTEST_SRC} (run tools/install-deps)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${NORVEX_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Our main: GoogleTest's, plus stderr left unbuffered so a crash keeps what was printed.
add_library(norvex_gtest_main STATIC ${CMAKE_SOURCE_DIR}/cmake/gtest_main.cpp)
target_link_libraries(norvex_gtest_main PUBLIC gtest gmock PRIVATE norvex_options)
foreach(t gtest gmock norvex_gtest_main)
  norvex_test_optimisation(${t})
endforeach()
