# Runs the player from the folder holding music.ogg and expects it to end by itself with exit
# code 0 once the music reaches the end-of-show node (beat 251, 109.1 s in), not before.
# Arguments: -DPLAYER=<path> -DWORKDIR=<folder with music.ogg>, and optionally
# -DEXPECTED_ERRORS=<a regular expression for the player's whole standard error>.
if(NOT EXISTS ${WORKDIR}/music.ogg)
  message(FATAL_ERROR "no music.ogg in ${WORKDIR}: build the soundtrack_music target")
endif()
string(TIMESTAMP started "%s" UTC)
execute_process(COMMAND ${PLAYER} WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE result ERROR_VARIABLE errors
                TIMEOUT 600)
string(TIMESTAMP ended "%s" UTC)
math(EXPR seconds "${ended} - ${started}")
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "the player ended with ${result} after ${seconds} s: ${errors}")
endif()
if(seconds LESS 108)
  message(FATAL_ERROR "the player ended after ${seconds} s, before the music reached beat 251: ${errors}")
endif()
if(DEFINED EXPECTED_ERRORS AND NOT errors MATCHES "^${EXPECTED_ERRORS}$")
  message(FATAL_ERROR "the player's standard error is not \"${EXPECTED_ERRORS}\": ${errors}")
endif()
message(STATUS "the player ended with exit code 0 after ${seconds} s")
