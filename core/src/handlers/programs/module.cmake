# The handlers of the programs requests.
korvale_module(handlers_programs DIR handlers/programs LAYER requests TESTS_IN handlers
  DEPS base json model catalog programs requests session store handlers contact_cache
  TEST_DEPS composition)
