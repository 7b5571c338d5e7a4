korvale_module(claim DEPS base json model crypto store logbooks)
