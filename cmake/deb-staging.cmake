# Run by CPack on the staged package tree before it is packed: checks that
# the newest entries of the Debian changelog and of the AppStream releases are
# of this version, adds the copyright file and the compressed changelog,
# strips the program and compresses the man page as Debian's own tools do, and
# sets the permissions Debian wants (0755 folders and programs, 0644 files).
cmake_minimum_required(VERSION 3.25)

set(version ${CPACK_PACKAGE_VERSION})
file(STRINGS ${CPACK_MV_DEBIAN_DIR}/changelog top LIMIT_COUNT 1 REGEX "^macrovane \\(")
string(REGEX MATCH "\\(([^)]*)\\)" top "${top}")
if(NOT CMAKE_MATCH_1 STREQUAL version)
  message(FATAL_ERROR "data/debian/changelog's newest entry is of \"${CMAKE_MATCH_1}\": add one for ${version} first")
endif()
file(READ ${CPACK_MV_METAINFO} metainfo)
# AppStream lists releases newest first.
string(REGEX MATCH "<release version=\"([^\"]*)\"" release "${metainfo}")
if(NOT CMAKE_MATCH_1 STREQUAL version)
  message(FATAL_ERROR "the metainfo's newest release is \"${CMAKE_MATCH_1}\": add one for ${version} first")
endif()

set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr)
if(NOT EXISTS ${usr}/bin/macrovane)
  message(FATAL_ERROR "no usr/bin/macrovane staged in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()

# Strip as dh_strip does: debugging symbols, the compiler's .comment notes.
file(GLOB programs ${usr}/bin/*)
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_MV_STRIP} --strip-unneeded --remove-section=.comment --remove-section=.note
    ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# gzip -9n: best compression and no name or time stamp, as dh_compress does.
function(mv_gzip source target)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${target} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})
file(COPY_FILE ${CPACK_MV_DEBIAN_DIR}/copyright ${doc}/copyright)
# A native package (no Debian revision) keeps its one changelog as changelog.gz.
mv_gzip(${CPACK_MV_DEBIAN_DIR}/changelog ${doc}/changelog.gz)

file(GLOB pages ${usr}/share/man/man*/*.[1-9])
foreach(page ${pages})
  mv_gzip(${page} ${page}.gz)
  file(REMOVE ${page})
endforeach()

file(CHMOD_RECURSE ${usr}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD ${programs}
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
