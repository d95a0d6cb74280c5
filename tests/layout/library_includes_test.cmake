# library_includes_test.cmake — the include check finds each kind of fault in a small fixture
# tree and names the file, the line and the include.
#
#   cmake -DCHECK=<library_includes.cmake> -DFIXTURE=<fixture root> -P library_includes_test.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with faults:\n${output}")
endif()
# CMake wraps long messages; compare with the line breaks taken out.
string(REGEX REPLACE "\n +" " " output "${output}")
set(expected
  "gpu/upward.cpp:3: gpu includes \"nodes/scene.h\" of nodes, which is not below it"
  "core/fine.cpp:3: includes \"tests/support/helper.h\", which is no library's header"
  "gpu/ring_a: on an include circle through gpu/ring_b"
  "gpu/ring_b: on an include circle through gpu/ring_a"
  "4 include(s) run the wrong way")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not report '${line}':\n${output}")
  endif()
endforeach()
foreach(fine "core/fine.cpp:2" "gpu/upward.cpp:2" "gpu/upward:")
  string(FIND "${output}" "${fine}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check reported an include that runs the right way ('${fine}'):\n${output}")
  endif()
endforeach()
