korvale_module(confirmations LAYER subsystems DEPS base json model)
