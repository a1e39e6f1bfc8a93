# One static library per subsystem folder. Sources are picked up by glob so that
# adding a class is adding its header/source pair.
# DIRS names the subfolders of one library that spans several folders (their
# classes own each other); without it the library is the current folder.
function(loftan_module name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DIRS)
    list(TRANSFORM ARG_DIRS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE _dirs)
  endif()
  set(_srcs "")
  set(_hdrs "")
  foreach(_dir ${_dirs})
    file(GLOB _dir_srcs CONFIGURE_DEPENDS ${_dir}/*.cpp)
    file(GLOB _dir_hdrs CONFIGURE_DEPENDS ${_dir}/*.h)
    list(APPEND _srcs ${_dir_srcs})
    list(APPEND _hdrs ${_dir_hdrs})
  endforeach()
  if(_srcs)
    add_library(${name} STATIC ${_srcs} ${_hdrs})
    target_include_directories(${name} PUBLIC ${_dirs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_dirs})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  endif()
  add_library(Loftan::${name} ALIAS ${name})
endfunction()

# One GoogleTest program per subsystem (or one per test file with
# LOFTAN_SPLIT_TESTS). The library under test is linked whole so that class
# types register as they do in the engine.
# SUPPORT names further test-support libraries the program links.
function(loftan_test_program name lib)
  cmake_parse_arguments(ARG "" "" "SUPPORT" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  set(_groups ${name})
  if(LOFTAN_SPLIT_TESTS)
    set(_groups "")
    foreach(_src ${_srcs})
      get_filename_component(_stem ${_src} NAME_WE)
      list(APPEND _groups ${name}_${_stem})
      set(_src_of_${name}_${_stem} ${_src})
    endforeach()
  else()
    set(_src_of_${name} ${_srcs})
  endif()
  foreach(_exe ${_groups})
    add_executable(${_exe} ${_src_of_${_exe}})
    loftan_link_whole(${_exe} ${lib})
    target_link_libraries(${_exe} PRIVATE ${ARG_SUPPORT} loftan_test_support GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${_exe} DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# Links a module's static library whole, so that the static initialisers that
# register class types are kept even in units nothing else refers to. The
# plain link afterwards brings the module's usage requirements and its own
# dependencies.
function(loftan_link_whole target lib)
  get_target_property(_type ${lib} TYPE)
  if(_type STREQUAL "STATIC_LIBRARY")
    target_link_libraries(${target} PRIVATE
      "-Wl,--whole-archive" "$<TARGET_FILE:${lib}>" "-Wl,--no-whole-archive")
  endif()
  target_link_libraries(${target} PRIVATE ${lib})
endfunction()
