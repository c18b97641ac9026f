# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The test build of the library and of the kestova command: the shipped
# objects as they are, linked with the settings file compiled again, its
# name database files read from KESTOVA_TEST_CONFDIR, a directory of the
# build tree that the tests fill (tests/names/scenario.h).  So the tests of
# files at the library's own directory need no private mount namespace and
# never touch the machine's directory (KESTOVA_CONFDIR, /etc/velmarch by
# default): they run as any user, in a chroot or a container, like every
# other test.
#
#   kestova_testconf         the shared library (the shipped one's link)
#   kestova_testconf_static  its static archive, for the command
#   kestova_tool_testconf    the kestova command
#   kestova_small_ceiling    a static archive whose routing tables hold at
#                            most KESTOVA_TEST_SMALL_CEILING entries
set(KESTOVA_TEST_SCRATCH ${CMAKE_CURRENT_BINARY_DIR}/scratch)
set(KESTOVA_TEST_CONFDIR ${KESTOVA_TEST_SCRATCH}/conf)
set(KESTOVA_TEST_VENDORDIR ${KESTOVA_TEST_SCRATCH}/vendor)
set(KESTOVA_TEST_SMALL_CEILING 4096)
file(MAKE_DIRECTORY ${KESTOVA_TEST_SCRATCH})

kestova_settings_objects(kestova_testconf_settings ${KESTOVA_TEST_CONFDIR}
                         ${KESTOVA_TEST_VENDORDIR} ${KESTOVA_RTTABLE_MAX_ENTRIES})
kestova_settings_objects(kestova_small_ceiling_settings ${KESTOVA_TEST_CONFDIR}
                         ${KESTOVA_TEST_VENDORDIR} ${KESTOVA_TEST_SMALL_CEILING})

add_library(kestova_testconf SHARED $<TARGET_OBJECTS:kestova_objects>
                                    $<TARGET_OBJECTS:kestova_testconf_settings>)
target_include_directories(kestova_testconf PUBLIC ${PROJECT_SOURCE_DIR}/include)
set_target_properties(kestova_testconf PROPERTIES LINKER_LANGUAGE C)
set_property(TARGET kestova_testconf APPEND PROPERTY LINK_OPTIONS
             $<TARGET_PROPERTY:kestova,LINK_OPTIONS>)
set_property(TARGET kestova_testconf APPEND PROPERTY LINK_DEPENDS
             ${PROJECT_SOURCE_DIR}/src/libkestova.map)

foreach(variant testconf small_ceiling)
  set(archive kestova_${variant}_static)
  add_library(${archive} STATIC $<TARGET_OBJECTS:kestova_objects>
                                $<TARGET_OBJECTS:kestova_${variant}_settings>)
  target_include_directories(${archive} PUBLIC ${PROJECT_SOURCE_DIR}/include)
endforeach()

if(KESTOVA_BUILD_TOOLS)
  add_executable(kestova_tool_testconf $<TARGET_OBJECTS:kestova_command_objects>)
  target_link_libraries(kestova_tool_testconf PRIVATE kestova_loader kestova_testconf_static)
endif()
