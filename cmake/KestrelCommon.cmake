# Compiler settings shared by every target, and small helpers.

# Adds a subdirectory when it has a CMakeLists.txt, so that layers can be
# added one at a time.
function(kestrel_add_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

add_compile_options(
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Wformat=2 -Wimplicit-fallthrough
  $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>
)

if(WIN32)
  # Single-byte (ANSI) Win32 throughout; the oldest system we target is
  # Windows 2000/XP, which keeps the import table free of newer functions.
  add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501 _WIN32_IE=0x0600
                          WIN32_LEAN_AND_MEAN NOMINMAX STRICT OPJ_STATIC)
  # One self-contained executable per program: no runtime DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # A 32-bit program may use the upper 2 GB of address space on 64-bit
  # Windows (and with /3GB): large photos need contiguous blocks.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_link_options(-Wl,--large-address-aware)
  endif()
endif()

if(KESTREL_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# kestrel_native_test(name SOURCES ... LIBS ...): a GoogleTest program run by CTest.
function(kestrel_native_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS native ENVIRONMENT "KESTREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
