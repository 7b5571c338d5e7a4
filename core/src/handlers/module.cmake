korvale_module(handlers DEPS base json model crypto platform store projection logbooks requests adif cabrillo cty hamlib hamlib_io wsjtx lookup LIBS SQLite::SQLite3)
