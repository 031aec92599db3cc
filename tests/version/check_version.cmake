# Checks that every place showing the project's version shows VERSION (the CMake project
# version), and that the LV2 bundle names the licence of LICENSE.
# Usage: cmake -DVERSION=X.Y.Z -DLICENSE_FILE=... -DCHANGELOG=... [-DCOMMAND=sparvelune
#          -DMANUAL=sparvelune.1] [-DSORDI=sordi -DTURTLE=sparvelune.ttl] -P check_version.cmake
cmake_minimum_required(VERSION 3.25)
set(failures "")
macro(fail message)
  list(APPEND failures "${message}")
endmacro()

# The changelog's newest entry: the first "## X.Y.Z" heading.
file(STRINGS ${CHANGELOG} headings REGEX "^## ")
list(GET headings 0 newest)
string(REGEX MATCH "^## ([0-9]+\\.[0-9]+\\.[0-9]+)" _ "${newest}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  fail("CHANGELOG.md's newest entry is '${newest}', not ${VERSION}")
endif()

file(STRINGS ${LICENSE_FILE} license_title LIMIT_COUNT 1)
if(NOT license_title STREQUAL "ISC License")
  fail("LICENSE starts with '${license_title}', not 'ISC License'")
endif()

if(COMMAND)
  execute_process(COMMAND ${COMMAND} --version OUTPUT_VARIABLE shown ERROR_VARIABLE shown
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result TIMEOUT 30)
  if(NOT result EQUAL 0 OR NOT shown STREQUAL "sparvelune ${VERSION}")
    fail("sparvelune --version printed '${shown}' (status ${result}), not 'sparvelune ${VERSION}'")
  endif()
  file(STRINGS ${MANUAL} title REGEX "^\\.TH ")
  string(FIND "${title}" "\"sparvelune ${VERSION}\"" found)
  if(found EQUAL -1)
    fail("the manual page's title line '${title}' names no ${VERSION}")
  endif()
endif()

# The LV2 bundle, read by an RDF reader: each plug-in's lv2:minorVersion and lv2:microVersion
# are the version's minor and patch numbers (its major number is in the URI), and doap:license
# is ISC's.
if(SORDI)
  execute_process(COMMAND ${SORDI} ${TURTLE} OUTPUT_VARIABLE triples RESULT_VARIABLE result
                  ERROR_VARIABLE errors TIMEOUT 30)
  if(NOT result EQUAL 0)
    fail("sordi ${TURTLE} failed (${result}): ${errors}")
  endif()
  string(REGEX MATCHALL "[0-9]+" numbers "${VERSION}")
  list(GET numbers 1 minor)
  list(GET numbers 2 micro)
  foreach(uri urn:sparvelune:lv2 urn:sparvelune:lv2:stereo)
    foreach(pair "minorVersion;${minor}" "microVersion;${micro}")
      list(GET pair 0 property)
      list(GET pair 1 number)
      # Every statement of the property for this plug-in, as its value alone.
      string(REGEX MATCHALL "<${uri}> <http://lv2plug.in/ns/lv2core#${property}> \"[^\"]*\""
             statements "${triples}")
      string(REGEX REPLACE "[^;]* \"([^\"]*)\"" "\\1" stated "${statements}")
      if(NOT stated STREQUAL number)
        fail("${uri} states ${property} as '${stated}', not ${number}")
      endif()
    endforeach()
    string(FIND "${triples}"
           "<${uri}> <http://usefulinc.com/ns/doap#license> <http://opensource.org/licenses/isc> ."
           found)
    if(found EQUAL -1)
      fail("${uri} names no ISC licence (doap:license)")
    endif()
  endforeach()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the version or licence differ:\n  ${text}")
endif()
message(STATUS "version ${VERSION} and the ISC licence agree everywhere checked")
