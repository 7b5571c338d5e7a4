korvale_module(cabrillo LAYER subsystems DEPS base json model adif)

# The ADIF tokenizer and the Cabrillo reader under libFuzzer (see
# korvale_fuzz_target).
korvale_fuzz_target(korvale_readers_fuzz ${KORVALE_CORE_DIR}/tests/cabrillo/fuzz/readers_fuzz.cpp
  MODULES cabrillo adif)
