korvale_module(platform DEPS base)
