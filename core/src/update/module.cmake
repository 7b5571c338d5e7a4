korvale_module(update DEPS base json http)
