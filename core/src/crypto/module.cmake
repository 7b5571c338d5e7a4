korvale_module(crypto LAYER kits DEPS base json platform LIBS PkgConfig::sodium)
