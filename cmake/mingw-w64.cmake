# Cross-building the Windows release (x86-64) with Debian's mingw-w64: the posix
# thread model (std::mutex and std::thread need it with GCC 12) and the runtime
# linked in statically, so each .exe stands alone.
# The libraries built by scripts/windows-libs.sh are named by QIMO_WINDOWS_LIBS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QIMO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QIMO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QIMO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QIMO_MINGW_TRIPLET}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The release carries no debug information: the service alone would be over 150 MB with it.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

set(CMAKE_FIND_ROOT_PATH /usr/${QIMO_MINGW_TRIPLET} ${QIMO_WINDOWS_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
