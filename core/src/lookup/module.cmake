korvale_module(lookup DEPS base json http)
