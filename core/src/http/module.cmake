korvale_module(http LAYER kits DEPS base LIBS PkgConfig::curl ICU::uc)
