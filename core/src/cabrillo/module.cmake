korvale_module(cabrillo DEPS base json model adif)
