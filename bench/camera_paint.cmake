find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(camera_paint PRIVATE durovazod_core Qt6::Gui)
