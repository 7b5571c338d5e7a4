korvale_module(claim LAYER subsystems DEPS base json model crypto store logbooks)
