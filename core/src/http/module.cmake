korvale_module(http DEPS base LIBS PkgConfig::curl ICU::uc)
