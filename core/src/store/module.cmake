korvale_module(store DEPS base json model crypto platform hamlib hamlib_io LIBS SQLite::SQLite3)
