korvale_module(discovery DEPS base json crypto store network sync
               LIBS SQLite::SQLite3 PkgConfig::avahi_client)
