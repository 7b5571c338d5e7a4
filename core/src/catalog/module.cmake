korvale_module(catalog DEPS base json yaml model store lookup http)
