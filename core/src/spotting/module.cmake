korvale_module(spotting LAYER subsystems DEPS base json model http)
