# 64-bit Windows build with Debian's MinGW-w64 cross toolchain (g++-mingw-w64-x86-64-posix),
# for the CLAP plug-in, tested under 64-bit Wine; the shared settings are in mingw-w64.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SPARVELUNE_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Test programs run under 64-bit Wine, headless, in a prefix of the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine64-run.sh")
