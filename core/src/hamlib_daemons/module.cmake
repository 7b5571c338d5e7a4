korvale_module(hamlib_daemons LAYER subsystems DEPS base json model platform bounded_process hamlib_client)
