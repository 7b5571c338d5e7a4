korvale_module(rules DEPS base json model crypto LIBS PkgConfig::sodium)
