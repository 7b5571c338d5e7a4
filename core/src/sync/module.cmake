korvale_module(sync LAYER subsystems DEPS base json crypto store projection logbooks network claim confirmation_match rules LIBS SQLite::SQLite3)

# The sync message reader under libFuzzer (see korvale_fuzz_target).
korvale_fuzz_target(korvale_sync_message_fuzz ${KORVALE_CORE_DIR}/tests/sync/fuzz/message_reader_fuzz.cpp MODULES sync)
