korvale_module(spotting DEPS base json model http)
