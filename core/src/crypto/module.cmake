korvale_module(crypto DEPS base json platform LIBS PkgConfig::sodium)
