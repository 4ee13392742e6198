target_link_libraries(pallet_plan PRIVATE durovazod_core)
target_compile_definitions(pallet_plan PRIVATE
  TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures" TEST_BUILD_DIR="${CMAKE_BINARY_DIR}")
