korvale_module(export LAYER subsystems DEPS base json model crypto platform store projection logbooks rules adif yaml)
