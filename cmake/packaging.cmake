# The Debian package (CPack's DEB generator, the `package` target): what
# data/ installs under /usr, plus the files Debian wants of every package
# (cmake/deb-staging.cmake). scripts/package builds it from a Release build
# with Debian's hardening flags, which is what lintian checks.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME macrovane)
set(CPACK_PACKAGE_VENDOR "The Macrovane maintainers")
set(CPACK_PACKAGE_CONTACT "The Macrovane maintainers <maintainers@users.noreply.c-seed-4e4fe848.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/macrovane/macrovane)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The first line of the description, then its long part (CPack indents it).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop automation: scripts that click, type and wait on the screen")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Macrovane runs a script of one-line steps against whatever application is
in front of an X11 desktop: click at a point, type keystrokes in the layout in
use, wait for a pixel or a box of pixels, find a remembered picture on the
screen again, set, test and cut variables, jump to labels, look values up in a
small text database. It also records the user's mouse and keyboard activity as
script steps and plays them back with their recorded timing.

The command line runs a script unattended (macrovane --run FILE --batch) and
prints the variables it ends with.]=])

# Depends: exactly the shared libraries the binary links, found by
# dpkg-shlibdeps. What the program runs or talks to without linking is never a
# hard dependency: Recommends for what most users want, Suggests for the rest
# (the Wayland backends' compositor support belongs there when it lands).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A private X server for --run --batch on a machine without a display (macrovane(1)).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xvfb)

# Read by cmake/deb-staging.cmake, which CPack runs on the staged tree.
set(CPACK_MV_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/data/debian)
set(CPACK_MV_STRIP ${CMAKE_STRIP})
set(CPACK_MV_METAINFO ${PROJECT_SOURCE_DIR}/data/io.github.macrovane.macrovane.metainfo.xml)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-staging.cmake)

include(CPack)
