korvale_module(eqsl DEPS base json platform store confirmations)
