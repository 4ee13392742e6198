target_link_libraries(store_load PRIVATE durovazod_core)
target_compile_definitions(store_load PRIVATE DEMO_DIR="${CMAKE_SOURCE_DIR}/demo"
                                              BENCH_DIR="${CMAKE_BINARY_DIR}/bench_store")
