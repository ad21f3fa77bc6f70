# Installation: headers, the libraries, korax-opt and an exported CMake package, so that a
# project builds against the installed tree with
#   find_package(korax CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE korax::korax)
include(CMakePackageConfigHelpers)

set(KORAX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/korax)

# Headers: the dialect's and the platform layer's, each under its own top directory.
install(DIRECTORY
  ${PROJECT_SOURCE_DIR}/include/
  ${PROJECT_SOURCE_DIR}/platform/support/include/
  ${PROJECT_SOURCE_DIR}/platform/ir/include/
  ${PROJECT_SOURCE_DIR}/platform/zelk/include/
  ${PROJECT_SOURCE_DIR}/platform/gpu/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")
# Headers generated from the operation definitions (the families' public headers and the
# declarations they include) and from the vocabulary rows (the enumerations and their attributes).
install(DIRECTORY ${PROJECT_BINARY_DIR}/lib/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")

set(KORAX_INSTALLED_LIBRARIES korax vyra_zelk vyra_gpu vyra_ir zelk_support)
# The libraries are built without RTTI, and their headers define polymorphic classes inline
# (streams, dialects, interfaces): code compiled with RTTI would need type information the
# libraries do not have. Installed consumers therefore compile with -fno-rtti too.
target_compile_options(zelk_support INTERFACE $<INSTALL_INTERFACE:-fno-rtti>)
install(TARGETS ${KORAX_INSTALLED_LIBRARIES}
  EXPORT koraxTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET korax-opt)
  install(TARGETS korax-opt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT koraxTargets
  NAMESPACE korax::
  FILE koraxTargets.cmake
  DESTINATION ${KORAX_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/koraxConfig.cmake.in
  ${PROJECT_BINARY_DIR}/koraxConfig.cmake
  INSTALL_DESTINATION ${KORAX_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/koraxConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/koraxConfig.cmake
  ${PROJECT_BINARY_DIR}/koraxConfigVersion.cmake
  DESTINATION ${KORAX_INSTALL_CMAKEDIR})
