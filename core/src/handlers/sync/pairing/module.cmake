# The handlers of pairing a device, of the sync area.
korvale_module(handlers_pairing DIR handlers/sync/pairing LAYER requests TESTS_IN handlers
  DEPS base json network pairing session store sync handlers session_network
  TEST_DEPS composition)
