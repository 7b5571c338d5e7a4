korvale_module(rules LAYER subsystems DEPS base json yaml model crypto LIBS PkgConfig::sodium)

# The rule pack readers, writers and checks under libFuzzer (see
# korvale_fuzz_target).
korvale_fuzz_target(korvale_rule_pack_fuzz ${KORVALE_CORE_DIR}/tests/rules/fuzz/rule_pack_reader_fuzz.cpp MODULES rules json)
