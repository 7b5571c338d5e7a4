korvale_module(hamlib_io LAYER subsystems DEPS base json model store)
