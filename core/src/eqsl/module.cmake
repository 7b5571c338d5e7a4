korvale_module(eqsl LAYER subsystems DEPS base json model platform store logbooks adif http confirmations confirmation_match LIBS PkgConfig::curl)
