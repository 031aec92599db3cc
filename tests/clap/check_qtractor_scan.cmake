# sparvelune.clap through qtractor's plug-in scanner (Debian's qtractor package), which loads
# the file, walks the factory and creates and queries each plug-in as qtractor does before it
# offers it: both plug-ins must be listed, with their audio ports (1 or 2 in, 2 out), no MIDI
# ports, every parameter as an input (PARAMETERS) and the flags for a plug-in with a saved
# state (EXT) that runs in real time (RT), and with an editor (GUI) where it is built.
# Usage: cmake -DSCANNER=... -DPLUGIN=... -DPARAMETERS=N -DWORK=dir [-DPRELOAD=lib] [-DGUI=ON]
#          -P check_qtractor_scan.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/scan-input.txt "CLAP:${PLUGIN}\n")
set(environment HOME=${WORK})
if(PRELOAD)
  # The scanner is not built with the sanitizers, which the plug-in then needs preloaded; the
  # scanner's own allocations are not ours to check for leaks.
  list(APPEND environment LD_PRELOAD=${PRELOAD} ASAN_OPTIONS=detect_leaks=0)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${SCANNER}
                INPUT_FILE ${WORK}/scan-input.txt
                OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE result
                TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${SCANNER} failed (${result}):\n${listed}${errors}")
endif()
# One line per plug-in: type|name|audio in:out|MIDI in:out|parameters in:out|flags|file|index|id
set(flags EXT,RT)
if(GUI)
  set(flags GUI,EXT,RT)
endif()
foreach(expected "Sparvelune|1:2|0:0|${PARAMETERS}:0|${flags}|${PLUGIN}|0"
                 "Sparvelune Stereo|2:2|0:0|${PARAMETERS}:0|${flags}|${PLUGIN}|1")
  string(FIND "${listed}" "CLAP|${expected}|" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "qtractor's scanner does not list CLAP|${expected}; it printed:\n"
                        "${listed}${errors}")
  endif()
endforeach()
message(STATUS "qtractor's scanner lists:\n${listed}")
