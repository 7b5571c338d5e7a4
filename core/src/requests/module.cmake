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

# A kind whose members have no field table would read as carrying nothing;
# it fails to build, naming the kind. The same kind with its table builds,
# as does a kind without members and without a table.
korvale_build_test(requests.build.kind_without_field_table ${KORVALE_CORE_DIR}/tests/requests/compile/field_table_probe.cpp
  MODULE requests FAILS_WITH "kind_has_a_field_table<korvale::requests::probe::CountCalls, false>")
korvale_build_test(requests.build.kind_with_field_table ${KORVALE_CORE_DIR}/tests/requests/compile/field_table_probe.cpp
  MODULE requests DEFINES KORVALE_PROBE_FIELD_TABLE)
