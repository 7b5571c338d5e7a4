# The handlers of the devices of a logbook (invitations, addresses, revocation), of the sync area.
korvale_module(handlers_devices DIR handlers/devices LAYER requests
  DEPS base json crypto logbooks network pairing session store sync session_network
  TEST_DEPS handlers_logbooks)
