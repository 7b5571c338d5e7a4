korvale_module(backup LAYER subsystems DEPS base json model crypto platform store projection logbooks network
               LIBS SQLite::SQLite3 PkgConfig::sodium PkgConfig::argon2)
