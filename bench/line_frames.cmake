# A line's frame writing against the simulated controller over loopback UDP,
# on the two-line cell of the line initialisation tests.
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)
target_sources(line_frames PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/line_init/line_cell.cpp
  ${CMAKE_SOURCE_DIR}/tests/store/store_test_support.cpp
  ${CMAKE_SOURCE_DIR}/tests/app_setup/app_setup_support.cpp
  ${CMAKE_SOURCE_DIR}/tests/test_run.cpp)
target_link_libraries(line_frames PRIVATE durovazod_core trusk Qt6::Test GTest::gtest)
add_dependencies(line_frames robot_controller)
target_compile_definitions(line_frames PRIVATE
  ROBOT_CONTROLLER="$<TARGET_FILE:robot_controller>"
  TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures" TEST_BUILD_DIR="${CMAKE_BINARY_DIR}")
