korvale_module(statistics DEPS base json model)
