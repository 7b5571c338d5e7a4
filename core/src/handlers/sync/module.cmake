# The handlers of the sync requests.
korvale_module(handlers_sync DIR handlers/sync LAYER requests TESTS_IN handlers
  DEPS base json logbooks network requests session store sync handlers session_network
  TEST_DEPS composition)
