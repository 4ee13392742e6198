# The exit measurement sequence on the cell of its tests (offscreen front
# page, simulated board and cameras, JPEG pictures written with libjpeg).
link_test_cell(mezure_tick)
find_package(JPEG REQUIRED)
target_sources(mezure_tick PRIVATE ${CMAKE_SOURCE_DIR}/tests/vision/camera_test_support.cpp)
target_link_libraries(mezure_tick PRIVATE JPEG::JPEG)
