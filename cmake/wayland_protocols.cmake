# mv_wayland_protocols(TARGET XML...): a static library of the client code
# wayland-scanner writes for each protocol file, with its headers on the
# include path. The project compiles C++ only: each generated C file is
# compiled inside an extern "C" block, after the header that gives its
# tables C linkage.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
if(NOT WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-protocols is missing (scripts/install-deps installs it)")
endif()

function(mv_wayland_protocols target)
  set(protocol_dir ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  set(sources)
  foreach(xml ${ARGN})
    get_filename_component(protocol ${xml} NAME_WE)
    add_custom_command(
      OUTPUT ${protocol_dir}/${protocol}-client.h ${protocol_dir}/${protocol}.c
      COMMAND ${CMAKE_COMMAND} -E make_directory ${protocol_dir}
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${protocol_dir}/${protocol}-client.h
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${protocol_dir}/${protocol}.c
      DEPENDS ${xml}
      VERBATIM)
    set(wrapper ${protocol_dir}/${protocol}-code.cpp)
    file(WRITE ${wrapper}.in
      "// The header came first, without the code's visibility attribute.\n#pragma GCC diagnostic ignored \"-Wattributes\"\nextern \"C\" {\n#include \"${protocol}-client.h\"\n#include \"${protocol}.c\"\n}\n")
    configure_file(${wrapper}.in ${wrapper} COPYONLY)
    set_source_files_properties(${wrapper} PROPERTIES
      OBJECT_DEPENDS "${protocol_dir}/${protocol}-client.h;${protocol_dir}/${protocol}.c")
    set_source_files_properties(${protocol_dir}/${protocol}.c PROPERTIES HEADER_FILE_ONLY TRUE)
    list(APPEND sources ${protocol_dir}/${protocol}-client.h ${protocol_dir}/${protocol}.c ${wrapper})
  endforeach()
  set_source_files_properties(${sources} PROPERTIES GENERATED TRUE)
  add_library(${target} STATIC ${sources})
  # libwayland's interface tables are data: code built as position-independent
  # reads them through the GOT, where a plain executable would copy them into
  # itself and export them.
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PUBLIC ${protocol_dir})
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT)
endfunction()
