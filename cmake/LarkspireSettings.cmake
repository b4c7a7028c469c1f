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
