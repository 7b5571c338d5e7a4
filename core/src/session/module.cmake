korvale_module(session LAYER runtime DEPS base json platform store logbooks pairing
  TEST_DEPS contact_cache session_network)
