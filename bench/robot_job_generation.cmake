# The robot job generation benchmark: the job test cell's item files, loaded
# through the store, and the whole generation of a line's job.
find_package(GTest QUIET)
target_link_libraries(robot_job_generation PRIVATE durovazod_core GTest::gtest)
target_sources(robot_job_generation PRIVATE ${CMAKE_SOURCE_DIR}/tests/robot_job/job_cell.cpp
                                            ${CMAKE_SOURCE_DIR}/tests/store/item_text.cpp
                                            ${CMAKE_SOURCE_DIR}/tests/test_run.cpp)
target_compile_definitions(robot_job_generation PRIVATE
  TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures" TEST_BUILD_DIR="${CMAKE_BINARY_DIR}")
