# Items are read back with the program's group loader.
target_link_libraries(item_files PRIVATE durovazod_core)
