korvale_module(export DEPS base json model crypto platform store projection logbooks rules adif yaml)
