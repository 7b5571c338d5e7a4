korvale_module(lotw DEPS base json model platform store logbooks adif bounded_process)
