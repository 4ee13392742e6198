# The exit queue display on the real front page, built from the test cell
# of the palletising tests (offscreen).
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
find_package(GTest REQUIRED)
target_sources(exit_queue PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/store/store_test_support.cpp
  ${CMAKE_SOURCE_DIR}/tests/app_setup/app_setup_support.cpp)
target_link_libraries(exit_queue PRIVATE durovazod_core Qt6::Widgets Qt6::Test GTest::gtest)
target_compile_definitions(exit_queue PRIVATE
  TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures" TEST_BUILD_DIR="${CMAKE_BINARY_DIR}")
