# A program run beside the same tool calls made directly, and the marks
# painted into a picture beside OpenCV's lines: OpenCV as for vision_bench.
include(${CMAKE_CURRENT_SOURCE_DIR}/vision_bench.cmake)
