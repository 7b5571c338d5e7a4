korvale_module(store DEPS base json model crypto platform LIBS SQLite::SQLite3)
