korvale_module(hamlib DEPS base json model platform bounded_process hamlib_io)
