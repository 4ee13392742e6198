# Its own main; watches the windows through the X server (xcb).
find_library(XCB_LIBRARY xcb REQUIRED)
target_link_libraries(startup_window PRIVATE ${XCB_LIBRARY})
target_compile_definitions(startup_window PRIVATE DEMO_DIR="${CMAKE_SOURCE_DIR}/demo"
                                                  DUROVAZOD_PROGRAM="$<TARGET_FILE:durovazod>"
                                                  BARE_QT_PROGRAM="$<TARGET_FILE:bare_qt_loop>")
add_dependencies(startup_window durovazod bare_qt_loop)
