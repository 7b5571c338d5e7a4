korvale_module(qrz LAYER subsystems DEPS base json model platform store projection logbooks adif http cty)
