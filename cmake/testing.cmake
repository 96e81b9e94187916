# The set-up every unit-test executable shares: GoogleTest's main, the
# test-support library (tests/support), the project's warnings, the
# sources' folders to include, and on the Windows
# build a static link, so that no MinGW runtime DLL has to sit beside it
# under Wine.
#
#   kelvor_test_executable(NAME SOURCES file... [LIBRARIES lib...] [OPTIONS flag...])
#
# Tests may reach every folder they exercise, so they include the whole src/;
# the direction of the layers binds the part libraries, not the tests.

find_package(Threads)
if(KELVOR_HOST STREQUAL win32)
  # googletest built from its sources with the cross compiler
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(KELVOR_GTEST_MAIN gtest_main Threads::Threads)
else()
  find_package(GTest REQUIRED)
  set(KELVOR_GTEST_MAIN GTest::gtest_main Threads::Threads)
endif()

function(kelvor_test_executable name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBRARIES;OPTIONS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KELVOR_WARNINGS} ${arg_OPTIONS})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} kelvor_test_support ${KELVOR_GTEST_MAIN})
  if(KELVOR_HOST STREQUAL win32)
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()
