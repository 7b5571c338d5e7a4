# What the handler areas (the folders below, a module each) share. The
# areas' tests build into this module's two programs (TESTS_IN).
korvale_module(handlers LAYER requests DEPS base json model requests session store logbooks update http catalog programs hamlib_client
  hamlib_daemons wsjtx contact_cache
  TEST_DEPS composition)
