korvale_module(model LAYER records DEPS base json crypto http)
