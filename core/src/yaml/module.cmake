korvale_module(yaml DEPS base json LIBS PkgConfig::yaml)

# The generic reading and the record readings under libFuzzer (see
# korvale_fuzz_target).
korvale_fuzz_target(korvale_yaml_fuzz ${KORVALE_CORE_DIR}/tests/yaml/fuzz/reader_fuzz.cpp MODULES yaml)
