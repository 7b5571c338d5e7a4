korvale_module(update LAYER subsystems DEPS base json http)
