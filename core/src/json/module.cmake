korvale_module(json DEPS base)

# A libFuzzer target for the text and byte readers, outside the test run.
# libFuzzer's runtime ships with clang; the project's compiler links it and
# feeds it comparison traces:
#   cmake --preset dev -B build/fuzz -DKORVALE_FUZZ=ON -DKORVALE_BUILD_DESKTOP=OFF
#   cmake --build build/fuzz --target korvale_json_fuzz
#   build/fuzz/core/korvale_json_fuzz -use_value_profile=1 -max_total_time=60 CORPUS_DIR
# (value profiles stand in for the edge coverage GCC cannot give libFuzzer).
option(KORVALE_FUZZ "Build the JSON reader fuzz target (needs clang's libFuzzer runtime)" OFF)
if(KORVALE_FUZZ)
  file(GLOB fuzzer_runtime /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a)
  if(NOT fuzzer_runtime)
    message(FATAL_ERROR "KORVALE_FUZZ needs libFuzzer: install the clang package")
  endif()
  list(GET fuzzer_runtime 0 fuzzer_runtime)
  add_executable(korvale_json_fuzz ${KORVALE_CORE_DIR}/tests/json/fuzz/text_reader_fuzz.cpp)
  target_link_libraries(korvale_json_fuzz PRIVATE korvale_json ${fuzzer_runtime})
  target_compile_options(korvale_json PRIVATE -fsanitize-coverage=trace-cmp)
  target_compile_options(korvale_json_fuzz PRIVATE -fsanitize-coverage=trace-cmp)
endif()
