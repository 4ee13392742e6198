# The benchmark drives libtrusk.so against the simulated controller.
target_link_libraries(${name} PRIVATE trusk)
add_dependencies(${name} robot_controller)
target_compile_definitions(${name} PRIVATE ROBOT_CONTROLLER="$<TARGET_FILE:robot_controller>")
