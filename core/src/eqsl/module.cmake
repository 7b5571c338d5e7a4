korvale_module(eqsl DEPS base json model platform store logbooks adif http confirmations confirmation_match LIBS PkgConfig::curl)
