# Thirty idle line watchdogs against the scheduler's idle pass.
target_link_libraries(line_watchdogs PRIVATE durovazod_core)
