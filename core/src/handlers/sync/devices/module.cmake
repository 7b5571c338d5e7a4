# The handlers of the devices of a logbook (invitations, addresses, revocation), of the sync area.
korvale_module(handlers_devices DIR handlers/sync/devices LAYER requests TESTS_IN handlers
  DEPS base json crypto logbooks network pairing projection session store sync session_network
  TEST_DEPS composition)
