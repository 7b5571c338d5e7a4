<<<<<<< HEAD
korvale_module(handlers DEPS base json model crypto platform store projection logbooks requests cty hamlib hamlib_io wsjtx lookup LIBS SQLite::SQLite3)
=======
korvale_module(handlers DEPS base json model crypto platform store projection logbooks requests adif cabrillo cty LIBS SQLite::SQLite3)
>>>>>>> imports
