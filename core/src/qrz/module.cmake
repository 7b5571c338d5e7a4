korvale_module(qrz DEPS base json model platform store projection logbooks adif http cty)
