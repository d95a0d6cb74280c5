# build_time_tools.cmake — the tools that only the build runs (title cards, soundtrack), taken
# from another build of this tree instead of built again: the sanitizer tree of the test
# script names the normal tree with SHOW_BUILD_TIME_TOOLS, since no test of its own runs them
# and sanitized they would only build and run slower for the same cards and music.
set(SHOW_BUILD_TIME_TOOLS "" CACHE PATH "a build folder of this tree whose title_cards and soundtrack this build runs")

# Declares the tool `name` as the executable of that build; stops the configure when it is not
# there.
function(show_import_build_time_tool name)
  set(location ${SHOW_BUILD_TIME_TOOLS}/tools/${name}/${name})
  if(NOT EXISTS ${location})
    message(FATAL_ERROR "SHOW_BUILD_TIME_TOOLS names ${SHOW_BUILD_TIME_TOOLS}, which has no ${location}: "
                        "build that tree first")
  endif()
  add_executable(${name} IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${location})
endfunction()
