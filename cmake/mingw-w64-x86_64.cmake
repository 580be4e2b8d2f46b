# Cross-build for 64-bit Windows with Debian's mingw-w64 (the posix thread model: std::thread and std::mutex).
# cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake (scripts/build-windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OVL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OVL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OVL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${OVL_MINGW_PREFIX}-windres)
set(PKG_CONFIG_EXECUTABLE ${OVL_MINGW_PREFIX}-pkg-config CACHE FILEPATH "pkg-config of the mingw-w64 libraries")

# Libraries and headers come from the mingw-w64 tree only; programs (code generators) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${OVL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs (and anything CMake runs from the build) run under Wine, their failures told with their status.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-program.sh)
