korvale_module(logbooks LAYER storage DEPS base json model crypto platform store projection LIBS SQLite::SQLite3)
