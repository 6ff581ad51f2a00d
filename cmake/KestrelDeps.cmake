# Codec libraries as uniform targets: images kdeps::jpeg, kdeps::png,
# kdeps::zlib, kdeps::openjp2, kdeps::gif; audio kdeps::mpg123, kdeps::ogg,
# kdeps::vorbis, kdeps::vorbisfile, kdeps::flac.
#
# Natively they come from Debian's -dev packages. For the Windows builds the
# toolchain file points CMAKE_FIND_ROOT_PATH at the cross-built static
# libraries made by scripts/build-deps, so the same searches find those.

function(kestrel_dep target header libnames)
  if(TARGET ${target})
    return()
  endif()
  string(MAKE_C_IDENTIFIER ${target} var)
  find_path(${var}_INCLUDE ${header} PATH_SUFFIXES openjpeg-2.5 REQUIRED)
  if(WIN32)
    set(names)
    foreach(n IN LISTS libnames)
      list(APPEND names lib${n}.a)
    endforeach()
  else()
    set(names ${libnames})
  endif()
  find_library(${var}_LIB NAMES ${names} REQUIRED)
  add_library(${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${var}_LIB}
                        INTERFACE_INCLUDE_DIRECTORIES ${${var}_INCLUDE})
endfunction()

kestrel_dep(kdeps::zlib zlib.h "z")
kestrel_dep(kdeps::png png.h "png16;png")
set_property(TARGET kdeps::png PROPERTY INTERFACE_LINK_LIBRARIES kdeps::zlib)
kestrel_dep(kdeps::jpeg jpeglib.h "jpeg")
kestrel_dep(kdeps::openjp2 openjpeg.h "openjp2")
kestrel_dep(kdeps::gif gif_lib.h "gif")
kestrel_dep(kdeps::mpg123 mpg123.h "mpg123")
kestrel_dep(kdeps::ogg ogg/ogg.h "ogg")
kestrel_dep(kdeps::vorbis vorbis/codec.h "vorbis")
set_property(TARGET kdeps::vorbis PROPERTY INTERFACE_LINK_LIBRARIES kdeps::ogg)
kestrel_dep(kdeps::vorbisfile vorbis/vorbisfile.h "vorbisfile")
set_property(TARGET kdeps::vorbisfile PROPERTY INTERFACE_LINK_LIBRARIES kdeps::vorbis)
kestrel_dep(kdeps::flac FLAC/stream_decoder.h "FLAC")
if(WIN32)
  # libmpg123's Windows file-name helpers (unused with our reader callbacks).
  set_property(TARGET kdeps::mpg123 PROPERTY INTERFACE_LINK_LIBRARIES shlwapi)
  set_property(TARGET kdeps::openjp2 PROPERTY INTERFACE_COMPILE_DEFINITIONS OPJ_STATIC)
  # The static libFLAC: without this its header declares the functions as
  # imported from a DLL.
  set_property(TARGET kdeps::flac PROPERTY INTERFACE_COMPILE_DEFINITIONS FLAC__NO_DLL)
endif()

if(KESTREL_TESTS)
  if(WIN32)
    find_package(GTest REQUIRED)  # cross-built by scripts/build-deps
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endif()
