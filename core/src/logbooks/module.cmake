korvale_module(logbooks LAYER storage DEPS base json model crypto platform store projection network lookup LIBS SQLite::SQLite3)
