# The palletising runtime benchmark: the network monitor against the
# simulated controller over loopback UDP, and product selection on the
# hand-made pattern of the pallet plan benchmark.
target_link_libraries(pall_runtime PRIVATE durovazod_core trusk)
add_dependencies(pall_runtime robot_controller)
target_compile_definitions(pall_runtime PRIVATE
  ROBOT_CONTROLLER="$<TARGET_FILE:robot_controller>"
  TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures" TEST_BUILD_DIR="${CMAKE_BINARY_DIR}")
