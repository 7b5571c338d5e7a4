# The handlers of pairing a device, of the sync area. Its tests pair devices
# and then start listeners and sync, through the sync area's own handlers.
korvale_module(handlers_pairing DIR handlers/sync/pairing LAYER requests TESTS_IN handlers
  DEPS base json network pairing session store sync handlers session_network
  TEST_DEPS composition handlers_sync)
