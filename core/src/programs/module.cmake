korvale_module(programs DEPS base json model crypto store projection logbooks rules catalog cty confirmation_match)
