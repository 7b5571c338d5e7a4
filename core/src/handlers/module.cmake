korvale_module(handlers DEPS base json model crypto platform store projection logbooks requests cty LIBS SQLite::SQLite3)
