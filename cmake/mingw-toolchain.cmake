# Cross-compiling for Windows with MinGW-w64 (the -posix variants, which give
# std::thread and std::mutex). Set KESTREL_ARCH to x86_64 or i686 before use
# (the presets do this through the cache).
set(CMAKE_SYSTEM_NAME Windows)
if(NOT KESTREL_ARCH)
  set(KESTREL_ARCH x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${KESTREL_ARCH})
set(triple ${KESTREL_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

# Cross-built static libraries from scripts/build-deps.
if(NOT KESTREL_DEPS)
  if(DEFINED ENV{KESTREL_DEPS})
    set(KESTREL_DEPS $ENV{KESTREL_DEPS})
  else()
    set(KESTREL_DEPS /var/cache/kestrel-deps)
  endif()
endif()
set(KESTREL_DEPS_PREFIX ${KESTREL_DEPS}/${KESTREL_ARCH})

set(CMAKE_FIND_ROOT_PATH ${KESTREL_DEPS_PREFIX} /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTREL_ARCH KESTREL_DEPS)
