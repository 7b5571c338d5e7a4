korvale_module(handlers DEPS base json)
