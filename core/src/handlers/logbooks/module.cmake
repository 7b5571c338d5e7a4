# The handlers of the logbooks requests.
korvale_module(handlers_logbooks DIR handlers/logbooks LAYER requests TESTS_IN handlers
  DEPS base json model adif backup contact_cache http logbooks projection requests session store sync update handlers
  TEST_DEPS composition)
