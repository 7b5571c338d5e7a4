# The composition root: the sessions the registry opens, wired with every
# area's slots, hooks and the production outside services.
korvale_module(composition LAYER composition TESTS_IN handlers
  DEPS base json platform store logbooks session session_network contact_cache http pairing qrz eqsl lotw requests
       handlers handlers_logbooks handlers_services handlers_station handlers_sync dispatch)
