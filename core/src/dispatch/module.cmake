korvale_module(dispatch LAYER requests DEPS base json model store logbooks session requests handlers handlers_contacts handlers_devices handlers_discovery
               handlers_field handlers_files handlers_logbooks handlers_pairing handlers_programs handlers_services handlers_station
               handlers_sync qrz eqsl cabrillo crypto cty field programs projection lotw contact_cache session_network
  TEST_DEPS composition)

# A kind without its arm fails to build, naming the kind; the same kind with
# its arm builds.
korvale_build_test(dispatch.build.kind_without_arm ${KORVALE_CORE_DIR}/tests/dispatch/compile/arm_probe.cpp
  MODULE dispatch FAILS_WITH "kind_has_an_arm<korvale::dispatch::probe::CountCalls")
korvale_build_test(dispatch.build.kind_with_arm ${KORVALE_CORE_DIR}/tests/dispatch/compile/arm_probe.cpp
  MODULE dispatch DEFINES KORVALE_PROBE_ARM)
