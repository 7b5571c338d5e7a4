korvale_module(pairing LAYER subsystems DEPS base json crypto store logbooks network sync LIBS PkgConfig::sodium)
