korvale_module(confirmation_match DEPS base json model confirmations claim store logbooks)
