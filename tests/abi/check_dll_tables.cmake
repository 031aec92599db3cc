# Checks the tables of the built DLL with objdump -p: it exports exactly VXZOLKDefProps,
# LoadEffect and UnLoadEffect under those undecorated names, and imports only system DLLs
# (libgcc, libstdc++ and winpthread are linked in, so no MinGW runtime DLL may appear).
# Usage: cmake -DOBJDUMP=... -DDLL=... -P check_dll_tables.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/pe_tables.cmake)
read_pe_tables(${OBJDUMP} ${DLL} exports imports)
list(SORT exports)
set(expected_exports LoadEffect UnLoadEffect VXZOLKDefProps)
if(NOT exports STREQUAL expected_exports)
  message(FATAL_ERROR "exports are '${exports}', expected exactly '${expected_exports}'")
endif()

foreach(name IN LISTS imports)
  if(NOT name IN_LIST PE_SYSTEM_DLLS)
    message(FATAL_ERROR "the DLL imports ${name}, which is not a system DLL (imports: ${imports})")
  endif()
endforeach()
if(NOT "kernel32.dll" IN_LIST imports)
  message(FATAL_ERROR "no import table found (imports: '${imports}')")
endif()
message(STATUS "exports: ${exports}; imports: ${imports}")
