# What `cmake --install` and `cpack -G DEB` ship: the shared library
# libtavik.so (only the public API exported), the public headers, the CMake
# package (find_package(tavik) -> tavik::tavik) and tavik.pc, the programs
# and their man pages. The in-tree programs and tests keep linking the
# static library `tavik`.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# libtavik.so from the same objects as the static library.
get_target_property(tavik_parts tavik LINK_LIBRARIES)
add_library(tavik_shared SHARED)
set_target_properties(tavik_shared PROPERTIES
  OUTPUT_NAME tavik EXPORT_NAME tavik
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/tavik.map)
target_link_libraries(tavik_shared PRIVATE ${tavik_parts})
target_link_options(tavik_shared PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/tavik.map)
if(NOT TAVIK_SANITIZE)  # the sanitizer runtimes resolve their symbols at load time
  target_link_options(tavik_shared PRIVATE -Wl,--no-undefined)
endif()
target_include_directories(tavik_shared INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(tavik_shared INTERFACE cxx_std_20)
add_library(tavik::tavik ALIAS tavik_shared)

install(TARGETS tavik_shared EXPORT tavikTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
file(GLOB tavik_public_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/tavik/*.h)
install(FILES ${tavik_public_headers} ${PROJECT_BINARY_DIR}/include/tavik/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavik COMPONENT dev)

set(tavik_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tavik)
install(EXPORT tavikTargets NAMESPACE tavik:: DESTINATION ${tavik_cmake_dir} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tavikConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tavikConfig.cmake INSTALL_DESTINATION ${tavik_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tavikConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tavikConfig.cmake ${PROJECT_BINARY_DIR}/tavikConfigVersion.cmake
  DESTINATION ${tavik_cmake_dir} COMPONENT dev)
file(RELATIVE_PATH TAVIK_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" TAVIK_PC_TO_PREFIX "${TAVIK_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/tavik.pc.in ${PROJECT_BINARY_DIR}/tavik.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tavik.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# The programs, and a man page for each made from its --help and --version.
set(tavik_programs "")
foreach(program tavik_cli tavik-view tavik-camsim)
  if(TARGET ${program})
    list(APPEND tavik_programs ${program})
  endif()
endforeach()
install(TARGETS ${tavik_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(man_pages "")
  foreach(program ${tavik_programs})
    get_target_property(name ${program} OUTPUT_NAME)
    if(NOT name)
      set(name ${program})
    endif()
    set(text ${PROJECT_BINARY_DIR}/man/${name}.1)
    set(page ${text}.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --source=tavik
              --version-string=${PROJECT_VERSION} --output=${text} $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${text}
      DEPENDS ${program}
      COMMENT "Man page of ${name}")
    list(APPEND man_pages ${page})
  endforeach()
  add_custom_target(tavik_man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
else()
  message(STATUS "help2man not found: no man pages (scripts/bootstrap installs it)")
endif()

# cpack -G DEB: one package with the library, headers and programs.
set(CPACK_PACKAGE_NAME tavik)
set(CPACK_PACKAGE_VENDOR "tavik")
set(CPACK_PACKAGE_CONTACT "tavik maintainers <tavik@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "view, record and administer legacy network cameras")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_STRIP_FILES ON)
# The libraries the programs and libtavik.so link, found by dpkg-shlibdeps;
# the video codec libraries are opened at run time (dlopen), so they are
# named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(dlopened "")
foreach(lib avformat avcodec avutil swscale)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_lib${lib}_VERSION}")
  list(APPEND dlopened "lib${lib}${major}")
endforeach()
# So are TLS for mail, and MQTT and HTTP for the web host's events.
list(APPEND dlopened libssl3 libmosquitto1 libcurl4)
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${dlopened})
include(CPack)
