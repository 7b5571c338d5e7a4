korvale_module(handlers DEPS base json model crypto platform store projection logbooks requests adif backup LIBS SQLite::SQLite3)
