korvale_module(qsl_file LAYER subsystems DEPS base json model crypto store logbooks claim confirmation_match)

# The QSL file reader under libFuzzer (see korvale_fuzz_target).
korvale_fuzz_target(korvale_qsl_file_fuzz ${KORVALE_CORE_DIR}/tests/qsl_file/fuzz/qsl_file_fuzz.cpp
  MODULES qsl_file claim)
