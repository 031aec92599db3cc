# Reads the export and import tables of a Windows DLL from `objdump -p`: the exported names
# (the "[Ordinal/Name Pointer] Table") and the imported DLL names, lower-cased. Fails when
# objdump does.
function(read_pe_tables objdump dll exports_var imports_var)
  execute_process(COMMAND ${objdump} -p ${dll} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${objdump} -p ${dll} failed: ${result}")
  endif()
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" names_block "${dump}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" name_lines "${names_block}")
  set(exports "")
  foreach(line IN LISTS name_lines)
    string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${line}")
    list(APPEND exports "${name}")
  endforeach()
  string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
  set(imports "")
  foreach(line IN LISTS import_lines)
    string(REGEX REPLACE "^DLL Name: " "" name "${line}")
    string(TOLOWER "${name}" name)
    list(APPEND imports "${name}")
  endforeach()
  set(${exports_var} "${exports}" PARENT_SCOPE)
  set(${imports_var} "${imports}" PARENT_SCOPE)
endfunction()

# The DLLs every Windows installation has; a module may import nothing else. The plug-ins'
# editor draws through gdi32 and opengl32, both part of every Windows.
set(PE_SYSTEM_DLLS kernel32.dll msvcrt.dll user32.dll advapi32.dll ntdll.dll gdi32.dll
    opengl32.dll)
