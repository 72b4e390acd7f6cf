# Cross toolchain: Windows x64 with mingw-w64 (posix thread model), everything linked statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NORVEX_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${NORVEX_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NORVEX_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${NORVEX_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NORVEX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
