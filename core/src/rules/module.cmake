korvale_module(rules DEPS base json yaml model crypto LIBS PkgConfig::sodium)
