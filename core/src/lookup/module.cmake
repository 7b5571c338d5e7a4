korvale_module(lookup LAYER subsystems DEPS base json model http)
