korvale_module(crypto DEPS base platform LIBS PkgConfig::sodium OpenSSL::Crypto)
