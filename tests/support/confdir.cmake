# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The test build of the library and of the kestova command: the same
# sources, compiled as the shipped ones are, but with the name database
# files read from KESTOVA_TEST_CONFDIR, a directory of the build tree that
# the tests fill (tests/names/scenario.h).  So the tests of files at the
# library's own directory need no private mount namespace and never touch
# the machine's directory (KESTOVA_CONFDIR, /etc/velmarch by default):
# they run as any user, in a chroot or a container, like every other test.
#
#   kestova_testconf         the shared library (the shipped one's link)
#   kestova_testconf_static  its static archive, for the command
#   kestova_tool_testconf    the kestova command
set(KESTOVA_TEST_SCRATCH ${CMAKE_CURRENT_BINARY_DIR}/scratch)
set(KESTOVA_TEST_CONFDIR ${KESTOVA_TEST_SCRATCH}/conf)
file(MAKE_DIRECTORY ${KESTOVA_TEST_SCRATCH})

# new_target gets the sources, include directories, compile options and
# compile definitions of target, the definition named by `drop` left out.
function(kestova_copy_compilation new_target target drop)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(absolute)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()  # objects of other targets, not sources
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE source)
    list(APPEND absolute ${source})
  endforeach()
  target_sources(${new_target} PRIVATE ${absolute})
  foreach(property INCLUDE_DIRECTORIES COMPILE_OPTIONS)
    set_property(TARGET ${new_target} APPEND PROPERTY ${property}
                 $<TARGET_PROPERTY:${target},${property}>)
  endforeach()
  set_property(TARGET ${new_target} APPEND PROPERTY COMPILE_DEFINITIONS
    $<FILTER:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,EXCLUDE,^${drop}=>)
  foreach(property POSITION_INDEPENDENT_CODE C_VISIBILITY_PRESET CXX_VISIBILITY_PRESET
                   VISIBILITY_INLINES_HIDDEN)
    get_target_property(value ${target} ${property})
    if(value)
      set_property(TARGET ${new_target} PROPERTY ${property} ${value})
    endif()
  endforeach()
endfunction()

add_library(kestova_testconf_objects OBJECT)
kestova_copy_compilation(kestova_testconf_objects kestova_objects KESTOVA_CONFDIR)
target_compile_definitions(kestova_testconf_objects PRIVATE
  KESTOVA_CONFDIR="${KESTOVA_TEST_CONFDIR}")

# The shipped libraries' objects, kestova_objects replaced by the test
# build's (other object libraries, which do not name the directory, as
# they are).
function(kestova_testconf_objects_of library out)
  get_target_property(sources ${library} SOURCES)
  string(REPLACE "$<TARGET_OBJECTS:kestova_objects>" "$<TARGET_OBJECTS:kestova_testconf_objects>"
         sources "${sources}")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

kestova_testconf_objects_of(kestova shared_objects)
add_library(kestova_testconf SHARED ${shared_objects})
target_include_directories(kestova_testconf PUBLIC ${PROJECT_SOURCE_DIR}/include)
set_target_properties(kestova_testconf PROPERTIES LINKER_LANGUAGE C)
set_property(TARGET kestova_testconf APPEND PROPERTY LINK_OPTIONS
             $<TARGET_PROPERTY:kestova,LINK_OPTIONS>)
set_property(TARGET kestova_testconf APPEND PROPERTY LINK_DEPENDS
             ${PROJECT_SOURCE_DIR}/src/libkestova.map)

kestova_testconf_objects_of(kestova_static static_objects)
add_library(kestova_testconf_static STATIC ${static_objects})
target_include_directories(kestova_testconf_static PUBLIC ${PROJECT_SOURCE_DIR}/include)

if(KESTOVA_BUILD_TOOLS)
  add_executable(kestova_tool_testconf)
  kestova_copy_compilation(kestova_tool_testconf kestova_tool KESTOVA_TOOL_CONFDIR)
  target_compile_definitions(kestova_tool_testconf PRIVATE
    KESTOVA_TOOL_CONFDIR="${KESTOVA_TEST_CONFDIR}")
  target_link_libraries(kestova_tool_testconf PRIVATE kestova_testconf_static)
endif()
