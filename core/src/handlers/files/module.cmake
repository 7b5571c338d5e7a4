# The handlers of the files requests.
korvale_module(handlers_files DIR handlers/files LAYER requests TESTS_IN handlers
  DEPS base json model adif cabrillo cty export logbooks qrz requests rules session store handlers contact_cache)
