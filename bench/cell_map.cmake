find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(cell_map PRIVATE durovazod_core Qt6::Widgets)
