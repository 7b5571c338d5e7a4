korvale_module(platform DEPS base LIBS PkgConfig::libsecret)
