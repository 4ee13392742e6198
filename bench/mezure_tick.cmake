# The exit measurement sequence on the cell of its tests (offscreen front
# page, simulated board and cameras, JPEG pictures written with libjpeg).
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
find_package(GTest REQUIRED)
find_package(JPEG REQUIRED)
target_sources(mezure_tick PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/store/store_test_support.cpp
  ${CMAKE_SOURCE_DIR}/tests/app_setup/app_setup_support.cpp
  ${CMAKE_SOURCE_DIR}/tests/vision/camera_test_support.cpp)
target_link_libraries(mezure_tick PRIVATE durovazod_core Qt6::Widgets Qt6::Test GTest::gtest JPEG::JPEG)
target_compile_definitions(mezure_tick PRIVATE
  TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures" TEST_BUILD_DIR="${CMAKE_BINARY_DIR}")
