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
)
