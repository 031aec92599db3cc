# Checks the tables of the built DLL with objdump -p: it exports exactly VXZOLKDefProps,
# LoadEffect and UnLoadEffect under those undecorated names, and imports only system DLLs
# (libgcc, libstdc++ and winpthread are linked in, so no MinGW runtime DLL may appear).
# Usage: cmake -DOBJDUMP=... -DDLL=... -P check_dll_tables.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed: ${result}")
endif()

# Exported names: the lines of the "[Ordinal/Name Pointer] Table".
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" names_block "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" name_lines "${names_block}")
set(exports "")
foreach(line IN LISTS name_lines)
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${line}")
  list(APPEND exports "${name}")
endforeach()
list(SORT exports)
set(expected_exports LoadEffect UnLoadEffect VXZOLKDefProps)
if(NOT exports STREQUAL expected_exports)
  message(FATAL_ERROR "exports are '${exports}', expected exactly '${expected_exports}'")
endif()

# Imported DLLs.
string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
set(imports "")
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "^DLL Name: " "" name "${line}")
  string(TOLOWER "${name}" name)
  list(APPEND imports "${name}")
endforeach()
set(system_dlls kernel32.dll msvcrt.dll user32.dll advapi32.dll ntdll.dll)
foreach(name IN LISTS imports)
  if(NOT name IN_LIST system_dlls)
    message(FATAL_ERROR "the DLL imports ${name}, which is not a system DLL (imports: ${imports})")
  endif()
endforeach()
if(NOT "kernel32.dll" IN_LIST imports)
  message(FATAL_ERROR "no import table found (imports: '${imports}')")
endif()
message(STATUS "exports: ${exports}; imports: ${imports}")
