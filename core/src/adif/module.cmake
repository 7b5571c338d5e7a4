korvale_module(adif DEPS base json model LIBS ICU::uc)
