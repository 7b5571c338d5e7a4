korvale_module(statistics LAYER subsystems DEPS base json model)
