# The trace line benchmark runs the ongoing-details window of the program.
target_link_libraries(trace_lines PRIVATE durovazod_core)
