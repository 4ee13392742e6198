# Find's edge on turned windows beside OpenCV's line fit: the same OpenCV
# as the other vision benchmarks.
include(${CMAKE_CURRENT_SOURCE_DIR}/vision_bench.cmake)
