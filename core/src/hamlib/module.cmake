korvale_module(hamlib DEPS base json)
