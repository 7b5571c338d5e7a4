korvale_module(backup DEPS base json model crypto platform store projection logbooks network
               LIBS SQLite::SQLite3 PkgConfig::sodium PkgConfig::argon2)
