# The handlers of the station requests.
korvale_module(handlers_station DIR handlers/station LAYER requests TESTS_IN handlers
  DEPS base json model hamlib_daemons hamlib_client requests session store handlers logbooks wsjtx contact_cache
  TEST_DEPS composition)
