korvale_module(cty LAYER subsystems DEPS base json model)

# The country table and the DXCC entity list are compiled in from two
# Debian packages (scripts/packages.d/cty.list). Without either file the
# configuration stops, so no build goes out without its country data.
set(KORVALE_CTY_CSV /usr/share/hamradio-files/cty.csv
    CACHE FILEPATH "Country file in the cty.csv format (Debian package hamradio-files)")
set(KORVALE_TQSL_CONFIG /usr/share/TrustedQSL/config.xml
    CACHE FILEPATH "TrustedQSL's config.xml, which holds the DXCC entity list (Debian package trustedqsl)")
foreach(input IN ITEMS "KORVALE_CTY_CSV;hamradio-files" "KORVALE_TQSL_CONFIG;trustedqsl")
  list(GET input 0 var)
  list(GET input 1 package)
  if(NOT EXISTS "${${var}}")
    message(FATAL_ERROR "country data: ${${var}} not found; install the Debian package ${package} "
                        "(scripts/install-deps) or set ${var}")
  endif()
endforeach()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(cty_generated ${CMAKE_CURRENT_BINARY_DIR}/generated/cty/embedded_tables.cpp)
add_custom_command(
  OUTPUT ${cty_generated}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/embed_tables.py
          --cty ${KORVALE_CTY_CSV} --tqsl-config ${KORVALE_TQSL_CONFIG} --output ${cty_generated}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/embed_tables.py ${KORVALE_CTY_CSV} ${KORVALE_TQSL_CONFIG}
  COMMENT "Embedding the country table and the DXCC entity list"
  VERBATIM)
target_sources(korvale_cty PRIVATE ${cty_generated})

# The generator's own checks run with the module's unit tests.
add_test(NAME cty.embed_tables COMMAND ${Python3_EXECUTABLE} ${KORVALE_CORE_DIR}/tests/cty/embed_tables_test.py)
set_tests_properties(cty.embed_tables PROPERTIES LABELS "unit;cty")
add_test(NAME cty.dxcc_ts COMMAND ${Python3_EXECUTABLE} ${KORVALE_CORE_DIR}/tests/cty/dxcc_ts_test.py)
set_tests_properties(cty.dxcc_ts PROPERTIES LABELS "unit;cty")
