korvale_module(handlers DEPS base json model crypto platform store projection logbooks requests adif backup cabrillo cty hamlib hamlib_io wsjtx lookup statistics LIBS SQLite::SQLite3)
