# Find's edge on turned windows beside OpenCV's line fit over the same
# picture. OpenCV (packages/vision_bench.txt) is needed by this benchmark
# alone: without it the program is left out of the build.
find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  target_include_directories(${name} SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(${name} PRIVATE durovazod_core ${OpenCV_LIBS})
else()
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  target_link_libraries(${name} PRIVATE durovazod_core)
endif()
