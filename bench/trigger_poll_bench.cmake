# The trigger and exit poll on the real front page and the simulated board,
# built from the test cell of the palletising tests (offscreen).
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
find_package(GTest REQUIRED)
target_sources(trigger_poll_bench PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/store/store_test_support.cpp
  ${CMAKE_SOURCE_DIR}/tests/app_setup/app_setup_support.cpp)
target_link_libraries(trigger_poll_bench PRIVATE durovazod_core Qt6::Widgets Qt6::Test GTest::gtest)
target_compile_definitions(trigger_poll_bench PRIVATE
  TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures" TEST_BUILD_DIR="${CMAKE_BINARY_DIR}")
