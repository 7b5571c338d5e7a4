korvale_module(discovery LAYER subsystems DEPS base json crypto store network sync
               LIBS SQLite::SQLite3 PkgConfig::avahi_client)
