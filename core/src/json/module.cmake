korvale_module(json LAYER ground DEPS base)

# The text and byte readers under libFuzzer (see korvale_fuzz_target).
korvale_fuzz_target(korvale_json_fuzz ${KORVALE_CORE_DIR}/tests/json/fuzz/text_reader_fuzz.cpp MODULES json)
