# The anchor search beside OpenCV: built as the vision benchmark is, only
# where OpenCV (packages/vision_bench.txt) is installed.
include(${CMAKE_CURRENT_LIST_DIR}/vision_bench.cmake)
