# The measurement building blocks beside OpenCV for the same work. OpenCV's
# core, imgproc and imgcodecs (packages/vision_bench.txt) are needed by the
# benchmarks alone: without them the program is left out of the build.
# Debian's parts of OpenCV bring no CMake package of their own (that comes with
# libopencv-dev and all of OpenCV), so the headers and libraries are looked up
# directly where the package is missing.
if(NOT DEFINED OpenCV_FOUND)
  find_package(OpenCV QUIET COMPONENTS core imgproc imgcodecs)
  if(NOT OpenCV_FOUND)
    find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
    find_library(OPENCV_CORE_LIBRARY opencv_core)
    find_library(OPENCV_IMGPROC_LIBRARY opencv_imgproc)
    find_library(OPENCV_IMGCODECS_LIBRARY opencv_imgcodecs)
    if(OPENCV_INCLUDE_DIR AND OPENCV_CORE_LIBRARY AND OPENCV_IMGPROC_LIBRARY AND OPENCV_IMGCODECS_LIBRARY)
      foreach(part core imgproc imgcodecs)
        string(TOUPPER ${part} upper)
        add_library(opencv_${part} SHARED IMPORTED)
        set_target_properties(opencv_${part} PROPERTIES
          IMPORTED_LOCATION ${OPENCV_${upper}_LIBRARY}
          INTERFACE_INCLUDE_DIRECTORIES ${OPENCV_INCLUDE_DIR})
      endforeach()
      set(OpenCV_FOUND TRUE)
      set(OpenCV_INCLUDE_DIRS ${OPENCV_INCLUDE_DIR})
      set(OpenCV_LIBS opencv_core opencv_imgproc)
    endif()
  endif()
endif()
if(OpenCV_FOUND)
  target_include_directories(${name} SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(${name} PRIVATE durovazod_core ${OpenCV_LIBS})
else()
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  target_link_libraries(${name} PRIVATE durovazod_core)
endif()
