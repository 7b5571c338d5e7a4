# The handlers of local-network discovery, of the sync area.
korvale_module(handlers_discovery DIR handlers/discovery LAYER requests
  DEPS discovery session session_network
  TEST_DEPS handlers_logbooks)
