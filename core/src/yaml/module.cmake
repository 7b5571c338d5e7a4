korvale_module(yaml LAYER ground DEPS base json LIBS PkgConfig::yaml)

# The generic reading and the record readings under libFuzzer (see
# korvale_fuzz_target).
korvale_fuzz_target(korvale_yaml_fuzz ${KORVALE_CORE_DIR}/tests/yaml/fuzz/reader_fuzz.cpp MODULES yaml)
# The rule pack readings on this layer, declared here because the module
# files are read in name order and this one comes after rules.
korvale_fuzz_target(korvale_rule_pack_yaml_fuzz ${KORVALE_CORE_DIR}/tests/rules/fuzz/rule_pack_yaml_fuzz.cpp MODULES rules yaml)
