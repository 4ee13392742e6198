# The Modbus TCP read benchmark: kelvo's master beside libmodbus's own client.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBMODBUS REQUIRED IMPORTED_TARGET libmodbus)
target_link_libraries(${name} PRIVATE kelvo PkgConfig::LIBMODBUS)
