korvale_module(lookup DEPS base json model http)
