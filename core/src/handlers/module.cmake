# What the handler areas (the folders below, a module each) share.
korvale_module(handlers LAYER requests DEPS base json requests session store logbooks update http
  TEST_DEPS handlers_logbooks)
