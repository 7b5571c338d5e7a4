korvale_module(field DEPS base json model store projection logbooks cty LIBS SQLite::SQLite3)
