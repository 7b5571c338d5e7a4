korvale_module(dispatch DEPS base json model store logbooks requests handlers cty LIBS SQLite::SQLite3)
