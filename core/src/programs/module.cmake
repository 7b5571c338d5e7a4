korvale_module(programs LAYER subsystems DEPS base json model crypto store projection logbooks rules catalog cty confirmation_match)
