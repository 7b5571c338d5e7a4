# One static library per module folder under core/src, one unit and one
# integration test program per module folder under core/tests.
#
#   korvale_module(NAME [DIR folder] LAYER <layer> DEPS <modules...> [TEST_DEPS <modules...>]
#                  [TESTS_IN <module>] LIBS <link libraries...>)
#
# Sources are every .cpp in core/src/<folder> (NAME unless DIR says otherwise)
# and its sub folders, but for a sub folder with a module.cmake of its own (a
# nested module); tests likewise under core/tests/<folder>. Test files named
# *_integration_test.cpp go to the integration program. The layer is
# recorded; scripts/check-layering holds the layers' order and keeps DEPS
# pointing down it. TEST_DEPS are modules the test programs link besides.
# TESTS_IN builds the module's tests into another module's programs: small
# sibling modules then share one program's compile and link instead of
# paying a program each.

# The files under folder matching pattern, without those of nested modules.
function(korvale_module_files out folder pattern)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${folder}/${pattern})
  string(LENGTH "${KORVALE_CORE_DIR}/tests/" tests_prefix)
  string(FIND "${folder}/" "${KORVALE_CORE_DIR}/tests/" in_tests)
  if(in_tests EQUAL 0)
    string(SUBSTRING "${folder}" ${tests_prefix} -1 rel)
    set(src_folder ${KORVALE_CORE_DIR}/src/${rel})
  else()
    set(src_folder ${folder})
  endif()
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${src_folder}/*/module.cmake)
  foreach(n IN LISTS nested)
    get_filename_component(n_dir ${n} DIRECTORY)
    file(RELATIVE_PATH n_rel ${src_folder} ${n_dir})
    list(FILTER files EXCLUDE REGEX "^${folder}/${n_rel}/")
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(korvale_module name)
  cmake_parse_arguments(M "" "DIR;LAYER;TESTS_IN" "DEPS;TEST_DEPS;LIBS" ${ARGN})
  if(NOT M_DIR)
    set(M_DIR ${name})
  endif()
  if(NOT M_LAYER)
    message(FATAL_ERROR "korvale_module(${name}): no LAYER")
  endif()
  set(src_dir ${KORVALE_CORE_DIR}/src/${M_DIR})
  korvale_module_files(sources ${src_dir} *.cpp)
  set(target korvale_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${KORVALE_CORE_DIR}/src)
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${KORVALE_CORE_DIR}/src)
    set(scope INTERFACE)
  endif()
  foreach(dep IN LISTS M_DEPS)
    target_link_libraries(${target} ${scope} korvale_${dep})
  endforeach()
  if(M_LIBS)
    target_link_libraries(${target} ${scope} ${M_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KORVALE_MODULES ${name})
  set_property(GLOBAL PROPERTY KORVALE_MODULE_DIR_${name} ${M_DIR})
  set_property(GLOBAL PROPERTY KORVALE_MODULE_LAYER_${name} ${M_LAYER})
  set_property(GLOBAL PROPERTY KORVALE_MODULE_TEST_DEPS_${name} ${M_TEST_DEPS})
  set_property(GLOBAL PROPERTY KORVALE_MODULE_TESTS_IN_${name} ${M_TESTS_IN})
  if(M_TESTS_IN)
    set_property(GLOBAL APPEND PROPERTY KORVALE_MODULE_GUESTS_${M_TESTS_IN} ${name})
  endif()
endfunction()

# A test program of more files than this is run in shares, at most so many.
set(KORVALE_FILES_PER_SHARD 6)
set(KORVALE_MAX_SHARDS 6)

# Test programs whose entries run longest under the sanitizer build, with
# rough seconds: CTest starts the costliest first, and a fresh build folder
# has no timings of its own, so without these a long program that happens
# to come last in the list bounds the whole run.
set(KORVALE_TEST_COSTS
  sync.unit=60 dispatch.integration=32 dispatch.unit=26 logbooks.integration=24
  lotw.integration=17 projection.unit=17 handlers.unit=40 handlers.integration=20
  spotting.integration=12)

function(korvale_module_tests name)
  get_property(host GLOBAL PROPERTY KORVALE_MODULE_TESTS_IN_${name})
  if(host)
    return()
  endif()
  get_property(dir GLOBAL PROPERTY KORVALE_MODULE_DIR_${name})
  get_property(test_deps GLOBAL PROPERTY KORVALE_MODULE_TEST_DEPS_${name})
  get_property(guests GLOBAL PROPERTY KORVALE_MODULE_GUESTS_${name})
  set(test_dir ${KORVALE_CORE_DIR}/tests/${dir})
  korvale_module_files(all_tests ${test_dir} *_test.cpp)
  set(guest_dirs "")
  foreach(guest IN LISTS guests)
    get_property(guest_dir GLOBAL PROPERTY KORVALE_MODULE_DIR_${guest})
    get_property(guest_deps GLOBAL PROPERTY KORVALE_MODULE_TEST_DEPS_${guest})
    korvale_module_files(guest_tests ${KORVALE_CORE_DIR}/tests/${guest_dir} *_test.cpp)
    list(APPEND all_tests ${guest_tests})
    list(APPEND guest_dirs ${KORVALE_CORE_DIR}/tests/${guest_dir})
    list(APPEND test_deps ${guest} ${guest_deps})
  endforeach()
  list(REMOVE_DUPLICATES test_deps)
  list(REMOVE_ITEM test_deps ${name})
  set(unit_tests "")
  set(integration_tests "")
  foreach(f IN LISTS all_tests)
    if(f MATCHES "_integration_test\\.cpp$")
      list(APPEND integration_tests ${f})
    elseif(f MATCHES "_test\\.cpp$")
      list(APPEND unit_tests ${f})
    endif()
  endforeach()
  file(GLOB support CONFIGURE_DEPENDS ${test_dir}/support/*.cpp ${KORVALE_CORE_DIR}/tests/support/*.cpp)
  foreach(kind unit integration)
    set(files ${${kind}_tests})
    if(NOT files)
      continue()
    endif()
    set(exe korvale_${name}_${kind}_tests)
    add_executable(${exe} ${files} ${support})
    target_link_libraries(${exe} PRIVATE korvale_${name} GTest::gmock GTest::gtest_main)
    foreach(dep IN LISTS test_deps)
      target_link_libraries(${exe} PRIVATE korvale_${dep})
    endforeach()
    if(TARGET korvale_fake_https)
      target_link_libraries(${exe} PRIVATE korvale_fake_https)
    endif()
    target_include_directories(${exe} PRIVATE ${KORVALE_CORE_DIR}/tests ${test_dir} ${guest_dirs})
    # Relative, so that every clone compiles the same command lines
    # (tests/support/paths.hpp).
    file(RELATIVE_PATH source_from_build ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    file(RELATIVE_PATH module_tests ${CMAKE_SOURCE_DIR} ${test_dir})
    if(NOT source_from_build)
      set(source_from_build .)
    endif()
    target_compile_definitions(${exe} PRIVATE
      KORVALE_SOURCE_FROM_BUILD="${source_from_build}"
      KORVALE_TEST_MODULE="${module_tests}")
    # CTest entries labelled with the program's kind and its module: one
    # per program, or for a program of many files one per share of its
    # tests (GoogleTest's sharding), so that no program bounds the run.
    list(LENGTH files file_count)
    math(EXPR shards "(${file_count} + ${KORVALE_FILES_PER_SHARD} - 1) / ${KORVALE_FILES_PER_SHARD}")
    if(shards GREATER KORVALE_MAX_SHARDS)
      set(shards ${KORVALE_MAX_SHARDS})
    endif()
    # A session a test opens announces and probes on loopback only, from a
    # port of its own, and takes direct peer-to-peer callers and LAN
    # sessions on ports the system chooses; the discovery tests set their
    # own addresses inside a network namespace.
    set(environment KORVALE_DISCOVERY_BIND=127.0.0.1:0 KORVALE_DISCOVERY_TARGET=127.0.0.1:7356
      KORVALE_P2P_BIND=127.0.0.1:0 KORVALE_LAN_PORT=0)
    set(cost 0)
    foreach(entry IN LISTS KORVALE_TEST_COSTS)
      if(entry MATCHES "^${name}\\.${kind}=([0-9]+)$")
        set(cost ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(shards LESS_EQUAL 1)
      add_test(NAME ${name}.${kind} COMMAND ${exe} --gtest_color=no)
      set_tests_properties(${name}.${kind} PROPERTIES LABELS "${kind};${name}" ENVIRONMENT "${environment}"
        COST ${cost})
    else()
      math(EXPR last "${shards} - 1")
      foreach(i RANGE ${last})
        add_test(NAME ${name}.${kind}.${i} COMMAND ${exe} --gtest_color=no)
        set_tests_properties(${name}.${kind}.${i} PROPERTIES LABELS "${kind};${name}"
          ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}" COST ${cost})
      endforeach()
    endif()
  endforeach()
endfunction()

# A libFuzzer program outside the test run, built when KORVALE_FUZZ is on.
# libFuzzer's runtime ships with clang; the project's compiler links it and
# feeds it comparison traces from the program and the modules named:
#   korvale_fuzz_target(NAME SOURCE MODULES <modules...>)
#   cmake --preset dev -B build/fuzz -DKORVALE_FUZZ=ON -DKORVALE_BUILD_DESKTOP=OFF
#   cmake --build build/fuzz --target NAME
#   build/fuzz/core/NAME -use_value_profile=1 -max_total_time=60 CORPUS_DIR
# (value profiles stand in for the edge coverage GCC cannot give libFuzzer).
option(KORVALE_FUZZ "Build the fuzz targets (needs clang's libFuzzer runtime)" OFF)

function(korvale_fuzz_target name source)
  if(NOT KORVALE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "MODULES" ${ARGN})
  file(GLOB fuzzer_runtime /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a)
  if(NOT fuzzer_runtime)
    message(FATAL_ERROR "KORVALE_FUZZ needs libFuzzer: install the clang package")
  endif()
  list(GET fuzzer_runtime 0 fuzzer_runtime)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize-coverage=trace-cmp)
  foreach(m IN LISTS F_MODULES)
    target_link_libraries(${name} PRIVATE korvale_${m})
    target_compile_options(korvale_${m} PRIVATE -fsanitize-coverage=trace-cmp)
  endforeach()
  target_link_libraries(${name} PRIVATE ${fuzzer_runtime})
endfunction()

# A test that a source builds, or fails to build with an error the regular
# expression matches (FAILS_WITH): the static checks that name what is
# missing (a kind's field table, say) are tested by building a probe.
#   korvale_build_test(NAME SOURCE MODULE <module> [DEFINES <defines...>] [FAILS_WITH <regex>])
# The probe compiles with the module's include folders and options, outside
# the default build; the test builds it through CMake, one such test at a
# time, since two builds may not share the build folder at once.
function(korvale_build_test name source)
  cmake_parse_arguments(T "" "MODULE;FAILS_WITH" "DEFINES" ${ARGN})
  string(MAKE_C_IDENTIFIER "korvale_probe_${name}" target)
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${target} PRIVATE korvale_${T_MODULE})
  target_compile_definitions(${target} PRIVATE ${T_DEFINES})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target})
  set_tests_properties(${name} PROPERTIES LABELS "unit;${T_MODULE}" RESOURCE_LOCK korvale_build_folder)
  if(T_FAILS_WITH)
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${T_FAILS_WITH}")
  endif()
endfunction()
