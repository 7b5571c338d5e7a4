korvale_module(hamlib_client LAYER subsystems DEPS base json model store)
