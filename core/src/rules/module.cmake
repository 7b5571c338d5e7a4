korvale_module(rules DEPS base json yaml model crypto LIBS PkgConfig::sodium)

# The YAML readings of rule packs under libFuzzer (see korvale_fuzz_target).
korvale_fuzz_target(korvale_rule_pack_yaml_fuzz ${KORVALE_CORE_DIR}/tests/rules/fuzz/rule_pack_yaml_fuzz.cpp MODULES rules yaml)
