korvale_module(field LAYER subsystems DEPS base json model store projection logbooks cty LIBS SQLite::SQLite3)
