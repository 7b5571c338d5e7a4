korvale_module(hamlib_io DEPS base json model store)
