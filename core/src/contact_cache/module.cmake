# The current view of every contact of one open logbook, its indexes and row columns.
korvale_module(contact_cache LAYER subsystems
  DEPS base json model store projection logbooks cty confirmation_match)
