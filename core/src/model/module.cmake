korvale_module(model DEPS base json)
