# The library, its headers, a CMake package and a pkg-config file. The installed tree can be moved.
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/pelmo)
set_target_properties(pelmo_headers PROPERTIES EXPORT_NAME headers)
install(TARGETS pelmo pelmo_headers EXPORT pelmo)
install(DIRECTORY include/pelmo TYPE INCLUDE)
install(EXPORT pelmo NAMESPACE pelmo:: FILE pelmoConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(pelmoConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pelmoConfigVersion.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH headers_from_pc_file ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/pelmo.pc.in pelmo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pelmo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
