# `make test` runs each fuzzer for about 30 s, in a build of its own made
# with clang. Not under the sanitizer build: the fuzzers carry their own
# sanitizers, and one run per `make` target is enough.
if(NOT NOVAROUTE_SANITIZE)
  find_program(NOVAROUTE_CLANGXX NAMES clang++ clang++-14)
  if(NOVAROUTE_CLANGXX)
    add_test(NAME fuzz_smoke
             COMMAND ${PROJECT_SOURCE_DIR}/fuzz/smoke-test ${NOVAROUTE_CLANGXX}
                     ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/fuzz-smoke 30)
  else()
    add_test(NAME fuzz_smoke
             COMMAND sh -c "echo 'clang++ not found: the fuzzers were not run'; exit 77")
  endif()
  set_tests_properties(fuzz_smoke PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200
                                             LABELS fuzz)
endif()
