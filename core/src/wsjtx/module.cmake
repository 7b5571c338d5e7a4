korvale_module(wsjtx LAYER subsystems DEPS base json model store logbooks adif cty)

# The datagram reader under libFuzzer (see korvale_fuzz_target).
korvale_fuzz_target(korvale_wsjtx_datagram_fuzz ${KORVALE_CORE_DIR}/tests/wsjtx/fuzz/datagram_reader_fuzz.cpp
  MODULES wsjtx adif)
