# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The test builds: the shipped objects as they are, linked with the
# settings file compiled again.  The tests point the library at their
# scratch directories at run time (kestova_set_confdir,
# kestova_set_vendordir); what still needs built-in settings of its own:
#
#   kestova_testconf_static  the library whose built-in configuration and
#                            vendor directories are KESTOVA_TEST_CONFDIR and
#                            KESTOVA_TEST_VENDORDIR, for
#   kestova_tool_testconf    the kestova command run in the scenarios (it
#                            reads the library's built-in vendor directory,
#                            which must not be the machine's)
#   kestova_small_ceiling_static  a library whose routing tables hold at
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
