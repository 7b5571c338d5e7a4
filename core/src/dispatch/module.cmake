korvale_module(dispatch LAYER requests DEPS base json model store logbooks session requests handlers handlers_contacts handlers_devices handlers_discovery
               handlers_field handlers_files handlers_logbooks handlers_pairing handlers_programs handlers_services handlers_station
               handlers_sync qrz eqsl cabrillo crypto cty field programs projection lotw contact_cache session_network
  TEST_DEPS composition)
