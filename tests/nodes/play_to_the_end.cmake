# Runs the player from the folder holding music.ogg and expects it to end by itself with exit
# code 0 once the music reaches the end-of-show node (beat 251, 109.1 s in), not before.
# Arguments: -DPLAYER=<path> -DWORKDIR=<folder with music.ogg>, and optionally
# -DPLAYER_ARGUMENTS=<the player's arguments, a list> and -DEXPECTED_ERRORS=<a regular expression
# for the player's whole standard error>. Reports the player's peak resident memory and its line
# of figures, when --stats asked for one.
if(NOT EXISTS ${WORKDIR}/music.ogg)
  message(FATAL_ERROR "no music.ogg in ${WORKDIR}: build the soundtrack_music target")
endif()
# GNU time notes the player's peak resident memory in a file of its own, so that the player's
# standard error stays as it was; the figure is reported with the result.
find_program(TIME_COMMAND time PATHS /usr/bin NO_DEFAULT_PATH)
string(RANDOM LENGTH 8 tag)
set(peak_file ${WORKDIR}/peak_${tag}.txt)
set(command ${PLAYER} ${PLAYER_ARGUMENTS})
if(TIME_COMMAND)
  set(command ${TIME_COMMAND} -f "%M" -o ${peak_file} ${PLAYER} ${PLAYER_ARGUMENTS})
endif()
string(TIMESTAMP started "%s" UTC)
# Only a player that never ends is stopped: on two cores shared with other tests, loading and the
# show took 589 s together.
execute_process(COMMAND ${command} WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE result ERROR_VARIABLE errors
                TIMEOUT 1500)
string(TIMESTAMP ended "%s" UTC)
set(peak "not measured (no /usr/bin/time)")
if(EXISTS ${peak_file})
  file(STRINGS ${peak_file} lines)
  list(FILTER lines INCLUDE REGEX "^[0-9]+$")
  if(lines)
    set(peak "${lines} kB")
  endif()
  file(REMOVE ${peak_file})
endif()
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
message(STATUS "the player ended with exit code 0 after ${seconds} s; peak resident memory ${peak}")
string(REGEX MATCH "show: [0-9]+ frames? in [^\n]*" figures "${errors}")
if(figures)
  message(STATUS "${figures}")
endif()
