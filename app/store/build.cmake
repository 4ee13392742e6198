# User codes are hashed with libsodium (Argon2id).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(durovazod_core PUBLIC PkgConfig::SODIUM)
