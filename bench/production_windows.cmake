# The day files are read with the program's production records.
target_link_libraries(production_windows PRIVATE durovazod_core)
