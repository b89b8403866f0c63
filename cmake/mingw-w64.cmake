# Cross build of the Windows program with Debian's MinGW-w64 (the posix thread model, which
# std::thread and std::mutex need):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# Programs built here run under Wine, which CMake uses for anything it runs at configure and test time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KORRIMAND_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KORRIMAND_WINE})

# One self-contained .exe: no libstdc++, libgcc or winpthread DLLs to ship beside it. GCC 12's
# static libstdc++ for MinGW defines std::type_info::operator== out of line, as C++23 code also
# does inline (GCC bug 110572): the two definitions are the same function, so the linker may keep one.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--allow-multiple-definition")

set(KORRIMAND_PLATFORM win32 CACHE STRING "Platform backend under src/platform/")
