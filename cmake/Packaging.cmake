# What `cmake --install` puts in a prefix and what `cpack` packs:
#   bin/vesk, bin/vesk-launcher                          (tools)
#   share/vesk/shipped, versions/, patches/                (sample content)
#   include/vesk/{base,runtime,framework/<layer>,app/<room>}/ (headers)
#   lib/libbase.a ..., lib/cmake/Vesk/                     (libraries, CMake package)
# Included last, once every library has been declared.
include(CMakePackageConfigHelpers)

get_property(vesk_exported GLOBAL PROPERTY VESK_EXPORTED_TARGETS)
install(TARGETS ${vesk_exported} EXPORT VeskTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(EXPORT VeskTargets NAMESPACE Vesk:: DESTINATION ${VESK_INSTALL_CMAKEDIR}
  COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VeskConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/VeskConfig.cmake INSTALL_DESTINATION ${VESK_INSTALL_CMAKEDIR})
# 0.x: a new minor version may change the interfaces.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/VeskConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/VeskConfig.cmake
  ${CMAKE_BINARY_DIR}/package/VeskConfigVersion.cmake
  DESTINATION ${VESK_INSTALL_CMAKEDIR} COMPONENT development)

# One Debian package holds the tools and the development files. The tools'
# libraries come from dpkg-shlibdeps; the development packages the CMake
# package finds are recommended, so apt brings them by default and a machine
# that only runs the tools can do without them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesk)
set(CPACK_PACKAGE_VENDOR "Vesk")
set(CPACK_PACKAGE_CONTACT "Vesk developers <vesk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Vesk game framework: launcher, vesk tool and the libraries to embed it")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The launcher checks its servers' certificates against the system store.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "cmake, pkg-config, libcurl4-openssl-dev, libssl-dev, zlib1g-dev, nlohmann-json3-dev, libfmt-dev, libzip-dev, libpcre2-dev, liblua5.4-dev, libsdl2-dev")
include(CPack)
