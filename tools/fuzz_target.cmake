# A libFuzzer target built with clang (the project's compiler may be another), on request only:
# cmake --build build --target NAME puts build/fuzz/NAME. Like the tests, it is left out, and
# clang not looked for, without BUILD_TESTING.
#   veq_fuzz_target(NAME COMMENT text SOURCES files... [DEPENDS files...])
if(BUILD_TESTING)
  find_program(VEQ_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
endif()

function(veq_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 fuzz "" "COMMENT" "SOURCES;DEPENDS")
  if(NOT BUILD_TESTING OR NOT VEQ_CLANGXX)
    return()
  endif()
  set(bin ${CMAKE_BINARY_DIR}/fuzz/${name})
  add_custom_command(
    OUTPUT ${bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
    COMMAND ${VEQ_CLANGXX} -std=c++20 -g -O1 -Wall -Wextra -Werror
            -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
            -I${CMAKE_SOURCE_DIR} ${fuzz_SOURCES} -o ${bin}
    DEPENDS ${fuzz_SOURCES} ${fuzz_DEPENDS}
    COMMENT "${fuzz_COMMENT}")
  add_custom_target(${name} DEPENDS ${bin})
endfunction()
