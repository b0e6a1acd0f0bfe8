# Macrovane's GNOME Shell extension, put together in the build folder from
# data/gnome-shell/: the shared service between the entry points of the
# shell's extension format. Shells 43 and 44 load a script with init(), 45
# and later a module; the format follows the installed gnome-shell, else
# MV_GNOME_SHELL_FORMAT (legacy or module). Sets MV_SHELL_EXTENSION_DIR and
# MV_SHELL_EXTENSION_UUID.
set(MV_SHELL_EXTENSION_UUID "macrovane@macrovane.github.io")
set(MV_GNOME_SHELL_FORMAT "" CACHE STRING "GNOME Shell extension format: legacy (43, 44), module (45+), empty: as installed")

set(format "${MV_GNOME_SHELL_FORMAT}")
if(NOT format)
  set(format module)
  find_program(GNOME_SHELL gnome-shell)
  if(GNOME_SHELL)
    execute_process(COMMAND ${GNOME_SHELL} --version OUTPUT_VARIABLE shell_version ERROR_QUIET)
    if(shell_version MATCHES "GNOME Shell ([0-9]+)" AND CMAKE_MATCH_1 LESS 45)
      set(format legacy)
    endif()
  endif()
endif()
if(format STREQUAL "legacy")
  set(MV_SHELL_VERSIONS "\"43\", \"44\"")
else()
  set(MV_SHELL_VERSIONS "\"45\", \"46\", \"47\", \"48\", \"49\"")
endif()

set(source ${CMAKE_SOURCE_DIR}/data/gnome-shell)
set(MV_SHELL_EXTENSION_DIR ${CMAKE_BINARY_DIR}/gnome-shell/${MV_SHELL_EXTENSION_UUID})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${source}/service.js ${source}/${format}-head.js ${source}/${format}-tail.js)
file(READ ${source}/${format}-head.js head)
file(READ ${source}/service.js service)
file(READ ${source}/${format}-tail.js tail)
file(CONFIGURE OUTPUT ${MV_SHELL_EXTENSION_DIR}/extension.js CONTENT "${head}${service}${tail}" @ONLY)
configure_file(${source}/metadata.json.in ${MV_SHELL_EXTENSION_DIR}/metadata.json @ONLY)
