# The editor's opening beside OpenCV's reading and histograms of the same
# file: OpenCV as for vision_bench, with its image codecs.
include(${CMAKE_CURRENT_SOURCE_DIR}/vision_bench.cmake)
if(OpenCV_FOUND)
  target_link_libraries(${name} PRIVATE opencv_imgcodecs)
endif()
