# The handlers of the services requests.
korvale_module(handlers_services DIR handlers/services LAYER requests TESTS_IN handlers
  DEPS base json model claim confirmation_match confirmations cty eqsl logbooks lookup lotw qrz
       qsl_file requests session store handlers contact_cache
  TEST_DEPS composition)
