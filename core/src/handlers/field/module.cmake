# The handlers of the field requests (field mode's kinds).
korvale_module(handlers_field DIR handlers/field LAYER requests TESTS_IN handlers
  DEPS base json model store field programs requests)
