# Client code for Wayland protocols, made at build time by wayland-scanner from the XML the
# protocol packages install: tetsumado_wayland_protocols(<variable> <xml>...) sets the variable to
# the generated headers and sources (in the current binary folder) for a target to list.
enable_language(C)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
find_package(PlasmaWaylandProtocols REQUIRED)

function(tetsumado_wayland_protocols out)
  set(made)
  foreach(xml IN LISTS ARGN)
    get_filename_component(protocol ${xml} NAME_WE)
    set(header ${CMAKE_CURRENT_BINARY_DIR}/${protocol}-client-protocol.h)
    set(code ${CMAKE_CURRENT_BINARY_DIR}/${protocol}-protocol.c)
    add_custom_command(OUTPUT ${header} ${code}
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
      DEPENDS ${xml} VERBATIM)
    list(APPEND made ${header} ${code})
  endforeach()
  set(${out} ${made} PARENT_SCOPE)
endfunction()
