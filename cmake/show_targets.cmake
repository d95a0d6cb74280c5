# Helpers that keep every subsystem target declared the same way.

# show_library(NAME [DEPS lib...] [SOURCES extra...])
# A static library from every .cpp in the calling folder (and its backend subfolders
# when given as SOURCES). Headers are included as "folder/name.h" from the repo root.
function(show_library name)
  cmake_parse_arguments(arg "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources} ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${SHOW_WARNINGS})
  target_link_libraries(${name} PUBLIC ${arg_DEPS})
endfunction()

# show_test(NAME [LIBS lib...] [LABELS label...] [GL] [ONE_PROCESS] [TIMEOUT seconds] [LOCK resource])
# A GoogleTest executable from every .cpp in the calling test folder. GL tests need a
# display; the test runner provides one through Xvfb. LOCK names a resource the tests hold
# alone (show_window: a visible full-screen window on the shared display). Tests labelled
# slow are not made without SHOW_SLOW_TESTS. Each test is a ctest of its own, run in a process
# of its own, unless ONE_PROCESS makes the executable one ctest: for tests whose shared set-up
# (a large program compiled and drawn once) costs far more than the tests themselves.
function(show_test name)
  cmake_parse_arguments(arg "GL;ONE_PROCESS" "TIMEOUT;LOCK" "LIBS;LABELS;SOURCES" ${ARGN})
  if("slow" IN_LIST arg_LABELS AND NOT SHOW_SLOW_TESTS)
    return()
  endif()
  if(arg_SOURCES)
    set(sources ${arg_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${SHOW_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # SDL's flags define _REENTRANT for the executables that use it; the shared headers are only
  # taken where the macros they saw are the same, so every test defines it.
  target_compile_definitions(${name} PRIVATE _REENTRANT)
  target_compile_options(${name} PRIVATE ${SHOW_TEST_HEADER_WARNINGS})
  target_precompile_headers(${name} REUSE_FROM show_test_headers)
  set(labels ${arg_LABELS})
  if(arg_GL)
    list(APPEND labels gl)
  endif()
  include(GoogleTest)
  # The timeout only catches a test that hangs: a GL test draws on the software renderer, which
  # on a machine shared with other runs can take many times its usual time.
  if(NOT arg_TIMEOUT AND arg_GL)
    set(arg_TIMEOUT 600)
  elseif(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  set(properties TIMEOUT ${arg_TIMEOUT})
  # A slow test begins with the first, after the runs through the whole show: started last, it
  # would run on alone at the end of a fresh run, which knows no test's time yet.
  if("slow" IN_LIST arg_LABELS)
    list(APPEND properties COST 100)
  endif()
  if(arg_LOCK)
    list(APPEND properties RESOURCE_LOCK ${arg_LOCK})
  endif()
  if(labels)
    # A list of labels must reach the property as one argument.
    string(REPLACE ";" "\\;" labels "${labels}")
    list(APPEND properties LABELS "${labels}")
  endif()
  if(arg_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ${properties})
    return()
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()

# show_test_headers()
# The headers every test file reads, GoogleTest above all, compiled once for all test
# executables: parsing them again in each of some 130 test files was a large part of a build on
# two cores. The flags match show_test's, so that the compiler accepts the one header for all.
# With its headers precompiled, GCC 12 takes some string concatenations of test files for
# writes out of bounds (false positives of -Warray-bounds and -Wstringop-overflow seen in five
# files), so the test files go without those two warnings; the libraries they test keep them.
set(SHOW_TEST_HEADER_WARNINGS -Wno-array-bounds -Wno-stringop-overflow)
function(show_test_headers)
  add_library(show_test_headers OBJECT ${PROJECT_SOURCE_DIR}/tests/support/test_headers.cpp)
  target_compile_options(show_test_headers PRIVATE ${SHOW_WARNINGS} ${SHOW_TEST_HEADER_WARNINGS})
  target_include_directories(show_test_headers PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(show_test_headers PRIVATE _REENTRANT)
  target_link_libraries(show_test_headers PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(show_test_headers PRIVATE
    <gmock/gmock.h> <gtest/gtest.h>)
endfunction()

# show_counts_heap_blocks(NAME)
# Routes the player's heap entry points of a test executable through tests/support/heap_count,
# so that the test can count the blocks a piece of player code asks for.
function(show_counts_heap_blocks name)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/heap_count.cpp)
  target_link_options(${name} PRIVATE -Wl,--wrap=_Z17platformHeapAllocm -Wl,--wrap=_Z19platformHeapReallocPvm)
endfunction()
