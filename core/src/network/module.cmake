korvale_module(network LAYER subsystems DEPS base json crypto http model LIBS OpenSSL::SSL OpenSSL::Crypto PkgConfig::sodium)

# The frame reader and the message-record reader under libFuzzer (see
# korvale_fuzz_target).
korvale_fuzz_target(korvale_frame_fuzz ${KORVALE_CORE_DIR}/tests/network/fuzz/frame_reader_fuzz.cpp MODULES network)
korvale_fuzz_target(korvale_record_fuzz ${KORVALE_CORE_DIR}/tests/network/fuzz/record_reader_fuzz.cpp MODULES network)
