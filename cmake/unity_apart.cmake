# Sources that the batched build compiles apart, each in a unit of its own:
# their file-local names clash with a neighbour's in the same batch. Paths
# from the top of the checkout.
set(KORVALE_UNITY_APART
  core/bench/field_bench.cpp
  core/bench/json_bench.cpp
  core/bench/lotw_receive_bench.cpp
  core/bench/lotw_upload_bench.cpp
  core/bench/model_bench.cpp
  core/bench/programs_bench.cpp
  core/bench/qrz_bench.cpp
  core/bench/session_bench.cpp
  core/bench/statistics_bench.cpp
  core/bench/store_bench.cpp
  core/bench/sync_bench.cpp
  core/bench/write_bench.cpp
  core/tests/cabrillo/writer_test.cpp
  core/tests/cty/survey_test.cpp
  core/tests/eqsl/send_kill_integration_test.cpp
  core/tests/handlers/contacts/rows_test.cpp
  core/tests/handlers/services/lookup_test.cpp
  core/tests/json/write_test.cpp
  core/tests/lotw/upload_kill_integration_test.cpp
  core/tests/model/field_test.cpp
  core/tests/model/log_filter_test.cpp
  core/tests/model/qso_json_test.cpp
  core/tests/model/selection_json_test.cpp
  core/tests/model/view_json_test.cpp
  core/tests/network/session_test.cpp
  core/tests/qrz/fetch_test.cpp
  core/tests/qrz/reply_test.cpp
  core/tests/qrz/send_kill_integration_test.cpp
  core/tests/requests/arguments_test.cpp
  core/tests/store/settings_test.cpp
  core/tests/support/fake_https/fake_eqsl.cpp
)
