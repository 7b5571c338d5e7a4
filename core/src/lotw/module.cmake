korvale_module(lotw DEPS base json model platform store projection logbooks adif http confirmations confirmation_match)
