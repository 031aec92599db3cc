# What the two Windows builds share, included by their toolchain files after they set
# CMAKE_SYSTEM_PROCESSOR and SPARVELUNE_MINGW_TRIPLET: Debian's MinGW-w64 cross toolchain for
# that triplet in its posix-threads flavour (the full standard thread library, which the test
# suite may use), libraries and headers from its own root only, and -static, which links
# libgcc, libstdc++ and winpthread into every binary, so each imports system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${SPARVELUNE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPARVELUNE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SPARVELUNE_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${SPARVELUNE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
