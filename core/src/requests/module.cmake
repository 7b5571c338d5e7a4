korvale_module(requests LAYER requests DEPS base json model wsjtx cabrillo)

# A libFuzzer target for the request readers, outside the test run; built
# like the JSON kit's (see json/module.cmake):
#   cmake --preset dev -B build/fuzz -DKORVALE_FUZZ=ON -DKORVALE_BUILD_DESKTOP=OFF
#   cmake --build build/fuzz --target korvale_requests_fuzz
#   build/fuzz/core/korvale_requests_fuzz -use_value_profile=1 -max_total_time=60 CORPUS_DIR
if(KORVALE_FUZZ)
  add_executable(korvale_requests_fuzz ${KORVALE_CORE_DIR}/tests/requests/fuzz/request_fuzz.cpp)
  target_link_libraries(korvale_requests_fuzz PRIVATE korvale_requests ${fuzzer_runtime})
  target_compile_options(korvale_requests PRIVATE -fsanitize-coverage=trace-cmp)
  target_compile_options(korvale_requests_fuzz PRIVATE -fsanitize-coverage=trace-cmp)
endif()
