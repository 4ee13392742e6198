# The robot watchdog's monitoring state against the idle tick of the
# scheduler.
target_link_libraries(robot_monitor PRIVATE durovazod_core)
