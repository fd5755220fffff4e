# libFuzzer targets, one per tests/<area>/<name>_fuzz.cpp, built into
# <build>/fuzz/fuzz_<name>. The library gets the fuzzer's coverage
# instrumentation, and every program that links it the sanitizers.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QUILL_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

set(QUILL_FUZZ_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=undefined)
target_compile_options(quillcore PRIVATE -fsanitize=fuzzer-no-link ${QUILL_FUZZ_SANITIZE}
                                         -fno-omit-frame-pointer)
target_link_options(quillcore INTERFACE -fsanitize=address,undefined)

file(GLOB QUILL_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*/*_fuzz.cpp)
set(QUILL_FUZZ_TARGETS)
foreach(src ${QUILL_FUZZ_SOURCES})
  get_filename_component(stem ${src} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${stem})
  add_executable(fuzz_${name} ${src})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${QUILL_FUZZ_SANITIZE}
                                              -fno-omit-frame-pointer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${QUILL_FUZZ_SANITIZE})
  target_link_libraries(fuzz_${name} PRIVATE quillcore)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  list(APPEND QUILL_FUZZ_TARGETS fuzz_${name})
endforeach()
add_custom_target(fuzz DEPENDS ${QUILL_FUZZ_TARGETS})
