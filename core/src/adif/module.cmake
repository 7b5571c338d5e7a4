korvale_module(adif LAYER subsystems DEPS base json model LIBS ICU::uc)
