korvale_module(confirmations DEPS base json model)
