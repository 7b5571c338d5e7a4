korvale_module(confirmation_match LAYER subsystems DEPS base json model confirmations claim store logbooks)
