korvale_module(store LAYER storage DEPS base json model crypto platform LIBS SQLite::SQLite3)
