# 32-bit Windows build with Debian's MinGW-w64 cross toolchain (g++-mingw-w64-i686-posix),
# tested under Wine; the shared settings are in mingw-w64.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(SPARVELUNE_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Programs are large-address-aware: like 32-bit Linux processes, they get 4 GiB of address
# space (on 64-bit Windows and under Wine), so the tests also see the module's buffers above
# 2 GiB, as hosts built that way can place them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--large-address-aware")

# Test programs run under Wine, headless, in a prefix of the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
