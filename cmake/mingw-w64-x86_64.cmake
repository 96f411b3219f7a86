# Cross build for Windows x86-64 with Debian's MinGW-w64 (the POSIX thread model,
# which std::thread and std::mutex need). scripts/windows.sh passes it to the
# libraries it builds and to the program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZEMA_TRIPLETE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZEMA_TRIPLETE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEMA_TRIPLETE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEMA_TRIPLETE}-windres)
set(CMAKE_AR ${ZEMA_TRIPLETE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZEMA_TRIPLETE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries built from source wait in a cache outside the clone (see scripts/windows.sh).
if(NOT ZEMA_CACHE_WINDOWS)
  if(DEFINED ENV{ZEMA_CACHE_WINDOWS})
    set(ZEMA_CACHE_WINDOWS "$ENV{ZEMA_CACHE_WINDOWS}")
  else()
    set(ZEMA_CACHE_WINDOWS "$ENV{HOME}/.cache/validador-zema-windows")
  endif()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZEMA_CACHE_WINDOWS)

set(CMAKE_FIND_ROOT_PATH /usr/${ZEMA_TRIPLETE} ${ZEMA_CACHE_WINDOWS}/mingw64 ${ZEMA_CACHE_WINDOWS}/qt6)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the cross-built libraries, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} "${ZEMA_CACHE_WINDOWS}/mingw64/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(ZLIB_USE_STATIC_LIBS ON)
