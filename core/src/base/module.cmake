korvale_module(base
  LIBS fmt::fmt OpenSSL::Crypto PkgConfig::sodium ICU::uc ICU::i18n Threads::Threads)
