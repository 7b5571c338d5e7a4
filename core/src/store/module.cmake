korvale_module(store DEPS base platform LIBS SQLite::SQLite3)
