korvale_module(catalog DEPS base json yaml model)
