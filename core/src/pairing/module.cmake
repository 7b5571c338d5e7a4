korvale_module(pairing DEPS base json crypto store logbooks network sync session LIBS PkgConfig::sodium)
