# Builds that check the code rather than ship it: sanitizers (OVL_SANITIZE) and libFuzzer targets (OVL_FUZZ).
# Included before the source folders so that every target of the tree is built with the same checks.

set(OVL_SANITIZE "" CACHE STRING
    "Sanitizers for every target, as -fsanitize takes them (e.g. address,undefined or thread); empty: none")
option(OVL_FUZZ "Build the libFuzzer targets of fuzz/ (clang only)" OFF)

if(OVL_SANITIZE)
  # A finding stops the program, so a test that trips one fails instead of printing and passing.
  add_compile_options(-fsanitize=${OVL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${OVL_SANITIZE})
endif()

if(OVL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "OVL_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # The libraries get the coverage the fuzzer steers by; only the targets themselves link its main().
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  enable_testing()
  # The targets link the project's libraries by name: declared later in the tree, they are found at generation.
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
