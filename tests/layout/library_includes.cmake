# library_includes.cmake — checks that dependencies run one way: every file of a library
# includes only headers of its own library and of the libraries below it, and no sources call
# each other in a circle (a.cpp including b.h while b.cpp includes a.h, or a longer ring).
#
#   cmake -DROOT=<repo root> -P library_includes.cmake
#
# Prints every offending include with its file and line, and fails when there is one.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "library_includes: -DROOT=<repo root> is required")
endif()

# The libraries bottom to top, as CODE_STYLE.md lists them: folder and rank. A folder may
# include its own headers and those of folders of a lower rank; folders of one rank are
# independent of each other.
set(library_ranks
  platform:0
  core:1
  data:2
  shaders:2
  shell:3
  audio:4
  engine:4
  gpu:5
  passes:6
  text:7
  nodes:8
  player:9
)

set(folders "")
foreach(entry IN LISTS library_ranks)
  string(REPLACE ":" ";" pair "${entry}")
  list(GET pair 0 folder)
  list(GET pair 1 rank)
  list(APPEND folders ${folder})
  set(rank_${folder} ${rank})
endforeach()

set(faults "")
set(modules "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  foreach(file IN LISTS files)
    # A module is a source with its header (gpu/program_table.cpp and .h); the calls of its
    # source are the includes of the .cpp.
    string(REGEX REPLACE "\\.(cpp|h)$" "" module "${file}")
    set(is_source FALSE)
    if(file MATCHES "\\.cpp$")
      set(is_source TRUE)
      list(APPEND modules ${module})
      set(edges_${module} "")
    endif()
    # Split by hand, so that empty lines count; the characters CMake lists give a meaning to
    # cannot matter to an include and are taken out first.
    file(READ "${ROOT}/${file}" content)
    string(REGEX REPLACE "[];[\\]" "_" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(line_number 0)
    foreach(line IN LISTS lines)
      math(EXPR line_number "${line_number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\"")
        continue()
      endif()
      set(included "${CMAKE_MATCH_1}")
      string(REGEX MATCH "^[^/]+" included_folder "${included}")
      if(NOT included MATCHES "/" OR NOT DEFINED rank_${included_folder})
        list(APPEND faults "${file}:${line_number}: includes \"${included}\", which is no library's header")
        continue()
      endif()
      if(NOT included_folder STREQUAL folder AND NOT rank_${included_folder} LESS rank_${folder})
        list(APPEND faults
             "${file}:${line_number}: ${folder} includes \"${included}\" of ${included_folder}, which is not below it")
      endif()
      string(REGEX REPLACE "\\.(cpp|h)$" "" included_module "${included}")
      if(is_source AND NOT included_module STREQUAL module)
        list(APPEND edges_${module} ${included_module})
      endif()
    endforeach()
  endforeach()
endforeach()

# Peel off modules that depend on nothing left; whatever remains sits on or leans on a circle.
set(remaining ${modules})
set(peeled TRUE)
while(peeled)
  set(peeled FALSE)
  set(next "")
  foreach(module IN LISTS remaining)
    set(blocked FALSE)
    foreach(target IN LISTS edges_${module})
      if(target IN_LIST remaining)
        set(blocked TRUE)
        break()
      endif()
    endforeach()
    if(blocked)
      list(APPEND next ${module})
    else()
      set(peeled TRUE)
    endif()
  endforeach()
  set(remaining ${next})
endwhile()
# Then those no remaining module depends on, which only lean on a circle: what is left is on one.
set(peeled TRUE)
while(peeled)
  set(peeled FALSE)
  set(needed "")
  foreach(module IN LISTS remaining)
    foreach(target IN LISTS edges_${module})
      if(target IN_LIST remaining)
        list(APPEND needed ${target})
      endif()
    endforeach()
  endforeach()
  set(next "")
  foreach(module IN LISTS remaining)
    if(module IN_LIST needed)
      list(APPEND next ${module})
    else()
      set(peeled TRUE)
    endif()
  endforeach()
  set(remaining ${next})
endwhile()
foreach(module IN LISTS remaining)
  set(circle "")
  foreach(target IN LISTS edges_${module})
    if(target IN_LIST remaining)
      list(APPEND circle ${target})
    endif()
  endforeach()
  list(JOIN circle ", " circle)
  list(APPEND faults "${module}: on an include circle through ${circle}")
endforeach()

if(faults)
  list(LENGTH faults fault_count)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "library_includes: ${fault_count} include(s) run the wrong way:\n${text}")
endif()
message(STATUS "library_includes: every include runs one way")
