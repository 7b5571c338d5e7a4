korvale_module(hamlib LAYER subsystems DEPS base json model platform bounded_process hamlib_io)
