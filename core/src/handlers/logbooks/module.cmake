# The handlers of the logbooks requests.
korvale_module(handlers_logbooks DIR handlers/logbooks LAYER requests TESTS_IN handlers
  DEPS base json model adif backup crypto cty hamlib_daemons hamlib_client http logbooks
       programs projection requests session store sync update wsjtx handlers handlers_devices
       handlers_services contact_cache session_network
  TEST_DEPS composition)
