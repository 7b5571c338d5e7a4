korvale_module(logbooks DEPS base json model crypto platform store projection network lookup LIBS SQLite::SQLite3)
