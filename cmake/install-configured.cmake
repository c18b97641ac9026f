# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# Files that name where the installation puts things (kestova.pc, the
# pages' FILES and example paths) get those paths when they are installed,
# not when the build is configured: "cmake --install BUILD --prefix X"
# writes X into them, whatever CMAKE_INSTALL_PREFIX was at configure time.
#
# A template is configured twice.  At configure time (configure_file,
# @ONLY), @KESTOVA_INSTALL_PREFIX@ stands for itself and the variables made
# by kestova_installed_path() expand to "@KESTOVA_INSTALL_PREFIX@/DIR"; at
# install time kestova_install_configured() replaces @KESTOVA_INSTALL_PREFIX@
# with the prefix of the installation (without DESTDIR, which only stages
# it).

set(KESTOVA_INSTALL_PREFIX "@KESTOVA_INSTALL_PREFIX@")

# kestova_installed_path(VAR DIR): VAR, the path of DIR (a directory under
# the prefix, such as ${CMAKE_INSTALL_DOCDIR}, or an absolute one) in the
# installation.
function(kestova_installed_path var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "${KESTOVA_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# kestova_install_configured(FILE DESTINATION): installs FILE, configured
# already, into DESTINATION (under the prefix, or absolute) with the
# installation's prefix substituted.
function(kestova_install_configured file destination)
  get_filename_component(name "${file}" NAME)
  set(staged "${CMAKE_CURRENT_BINARY_DIR}/installed/${destination}/${name}")
  if(IS_ABSOLUTE "${destination}")
    set(where "${destination}")
  else()
    set(where "\${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  install(CODE "
    set(KESTOVA_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    file(READ \"${file}\" kestova_text)
    string(CONFIGURE \"\${kestova_text}\" kestova_text @ONLY)
    file(WRITE \"${staged}\" \"\${kestova_text}\")
    file(INSTALL DESTINATION \"${where}\" TYPE FILE FILES \"${staged}\")")
endfunction()
