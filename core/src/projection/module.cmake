korvale_module(projection LAYER storage DEPS base json model crypto store LIBS SQLite::SQLite3)
