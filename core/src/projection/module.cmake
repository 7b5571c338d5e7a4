korvale_module(projection DEPS base json model crypto store LIBS SQLite::SQLite3)
