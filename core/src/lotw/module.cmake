korvale_module(lotw LAYER subsystems DEPS base json model platform store projection logbooks adif bounded_process http confirmations confirmation_match)
