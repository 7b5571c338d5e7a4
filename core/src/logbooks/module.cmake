korvale_module(logbooks DEPS base json model crypto platform store projection LIBS SQLite::SQLite3)
