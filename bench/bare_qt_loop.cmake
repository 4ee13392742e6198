# A Qt program of its own: its own main, the widgets library only.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(bare_qt_loop PRIVATE Qt6::Widgets)
