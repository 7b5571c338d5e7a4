# The handlers of local-network discovery, of the sync area.
korvale_module(handlers_discovery DIR handlers/sync/discovery LAYER requests TESTS_IN handlers
  DEPS discovery session session_network
  TEST_DEPS composition)
