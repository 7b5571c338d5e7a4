korvale_module(handlers DEPS base json model crypto platform store projection logbooks session requests adif backup cabrillo cty hamlib hamlib_io wsjtx lookup statistics LIBS SQLite::SQLite3)
