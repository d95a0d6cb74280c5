# The build-time tools of a cross build (title cards, show compiler) run on the build machine:
# they are taken from a Linux build of this tree, named by SHOW_HOST_TOOLS.
set(SHOW_HOST_TOOLS "" CACHE PATH "the build folder of a Linux build that holds the tools title_cards and showc")
foreach(tool title_cards showc)
  set(location ${SHOW_HOST_TOOLS}/tools/${tool}/${tool})
  if(NOT EXISTS ${location})
    message(FATAL_ERROR "the cross build needs the Linux tool ${tool} at ${location}: build it there first "
                        "(scripts/build-windows.sh does) and name the folder with -DSHOW_HOST_TOOLS")
  endif()
  add_executable(${tool} IMPORTED)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${location})
endforeach()
