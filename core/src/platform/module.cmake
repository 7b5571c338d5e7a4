korvale_module(platform LAYER ground DEPS base LIBS PkgConfig::libsecret)
