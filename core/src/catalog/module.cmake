korvale_module(catalog LAYER subsystems DEPS base json yaml model store http)
