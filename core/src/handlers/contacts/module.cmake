# The handlers of the contacts requests.
korvale_module(handlers_contacts DIR handlers/contacts LAYER requests TESTS_IN handlers
  DEPS base json model catalog confirmation_match cty hamlib_client logbooks programs qrz requests
       session statistics store handlers contact_cache
  TEST_DEPS composition)
