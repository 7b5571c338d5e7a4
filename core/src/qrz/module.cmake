korvale_module(qrz DEPS base json model)
