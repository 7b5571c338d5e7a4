korvale_module(network DEPS base json crypto)
