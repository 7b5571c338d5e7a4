korvale_module(base LAYER ground
  LIBS fmt::fmt OpenSSL::Crypto PkgConfig::sodium ICU::uc ICU::i18n Threads::Threads)
