# The handlers of the station requests.
korvale_module(handlers_station DIR handlers/station LAYER requests TESTS_IN handlers
  DEPS base json model hamlib hamlib_io requests session store handlers
  TEST_DEPS handlers_logbooks)
