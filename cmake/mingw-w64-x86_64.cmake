# Cross build for 64-bit Windows with Debian's mingw-w64 compilers, posix thread model (the
# one std::thread and std::mutex need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVISH_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORVISH_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVISH_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVISH_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MORVISH_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MORVISH_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the mingw tree (and the prefixes the caller adds); the
# programs that run during the build are the host's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MORVISH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
