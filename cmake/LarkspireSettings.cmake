# Compile settings shared by every target of the project.
add_library(larkspire_settings INTERFACE)
target_compile_features(larkspire_settings INTERFACE cxx_std_20)
target_compile_options(larkspire_settings INTERFACE -Wall -Wextra)
target_compile_definitions(larkspire_settings INTERFACE
  QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER QT_DISABLE_DEPRECATED_BEFORE=0x060000)

if(LARKSPIRE_SANITIZE OR LARKSPIRE_FUZZ)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(larkspire_settings INTERFACE ${_san})
  target_link_options(larkspire_settings INTERFACE -fsanitize=address,undefined)
endif()
if(LARKSPIRE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LARKSPIRE_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  target_compile_options(larkspire_settings INTERFACE -fsanitize=fuzzer-no-link)
endif()

# The stricter checks the program's own sources (src/) are held to. Tests,
# benchmarks and fuzz targets build with the shared settings above.
option(LARKSPIRE_WERROR "Treat warnings in src/ as errors" OFF)
add_library(larkspire_strict INTERFACE)
target_compile_options(larkspire_strict INTERFACE
  -Wold-style-cast -Wcast-qual -Wnon-virtual-dtor -Woverloaded-virtual -Wshadow -pedantic)
target_compile_definitions(larkspire_strict INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
if(LARKSPIRE_WERROR)
  target_compile_options(larkspire_strict INTERFACE -Werror)
  if(LARKSPIRE_SANITIZE OR LARKSPIRE_FUZZ)
    # GCC's bounds warnings misfire on instrumented code (also inside Qt's headers).
    target_compile_options(larkspire_strict INTERFACE -Wno-error=array-bounds -Wno-error=stringop-overflow)
  endif()
endif()
