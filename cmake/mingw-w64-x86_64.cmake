# Cross build of the Windows program (64-bit) on Linux with MinGW-w64, the
# flavour with POSIX threads (std::thread and <mutex> work there). The
# cross-built tests run under wine through tools/wine_run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUIV_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUIV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUIV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUIV_MINGW_PREFIX}-windres)

# Libraries and headers come from the cross toolchain's own tree only; the
# programs run while building (none but the tests) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${QUIV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs (and their listing of tests while building) run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine_run.sh)
