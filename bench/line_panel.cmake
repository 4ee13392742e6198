# One line panel's refresh on the offscreen platform, on the palletising
# runtime tests' small cell.
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
target_sources(line_panel PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/store/store_test_support.cpp
  ${CMAKE_SOURCE_DIR}/tests/app_setup/app_setup_support.cpp)
target_link_libraries(line_panel PRIVATE durovazod_core Qt6::Test Qt6::Widgets GTest::gtest)
target_compile_definitions(line_panel PRIVATE
  TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures" TEST_BUILD_DIR="${CMAKE_BINARY_DIR}")
