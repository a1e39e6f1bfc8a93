# One static library per subsystem folder. Sources are picked up by glob so that
# adding a class is adding its header/source pair.
# DIRS names the subfolders of one library that spans several folders (their
# classes own each other); without it the library is the current folder.
#
# DESKTOP also makes the library's desktop variant, `<name>_desktop`: the same
# sources compiled with LOFTAN_DESKTOP=1 (public, since it changes what the
# headers declare), linked to the desktop variants of its framework
# dependencies (those of LOFTAN_DESKTOP_MODULES) or to DESKTOP_DEPS when they
# are given, and privately to DESKTOP_PRIVATE_DEPS besides PRIVATE_DEPS. A
# program links the variants of one kind only: both define the same classes.
function(loftan_module name)
  cmake_parse_arguments(ARG "DESKTOP" "" "DIRS;DEPS;PRIVATE_DEPS;DESKTOP_DEPS;DESKTOP_PRIVATE_DEPS" ${ARGN})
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
  loftan_add_module_target(${name} "${_dirs}" "${_srcs}" "${_hdrs}" "${ARG_DEPS}" "${ARG_PRIVATE_DEPS}")
  if(NOT ARG_DESKTOP OR NOT LOFTAN_BUILD_DESKTOP)
    return()
  endif()
  if(ARG_DESKTOP_DEPS)
    set(_desktop_deps ${ARG_DESKTOP_DEPS})
  else()
    loftan_desktop_variants(_desktop_deps ${ARG_DEPS})
  endif()
  loftan_add_module_target(${name}_desktop "${_dirs}" "${_srcs}" "${_hdrs}" "${_desktop_deps}"
    "${ARG_PRIVATE_DEPS};${ARG_DESKTOP_PRIVATE_DEPS}")
  loftan_mark_desktop(${name}_desktop)
endfunction()

function(loftan_add_module_target name dirs srcs hdrs deps private_deps)
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    loftan_expose(${name} PUBLIC ${dirs})
    target_link_libraries(${name} PUBLIC ${deps} PRIVATE ${private_deps})
  else()
    add_library(${name} INTERFACE)
    loftan_expose(${name} INTERFACE ${dirs})
    target_link_libraries(${name} INTERFACE ${deps} ${private_deps})
  endif()
  add_library(Loftan::${name} ALIAS ${name})
endfunction()

# Headers are included by their path from the repository root
# ("framework3d/mesh/KRMesh.h"), and a library lets its users see only its
# own folders: its include root, under the build folder, holds a link to each
# of them and nothing else, so that a header of a library one does not link
# is not found. A library and its desktop variant share one root. Folders
# nested in another of the same list come with it; paths may name single
# headers too (a header-only target that lends a few files of a folder).
function(loftan_expose target scope)
  string(REGEX REPLACE "_desktop$" "" _root_name ${target})
  set(_root ${CMAKE_BINARY_DIR}/include/${_root_name})
  set(_paths "")
  foreach(_path ${ARGN})
    file(REAL_PATH ${_path} _real)
    list(APPEND _paths ${_real})
  endforeach()
  foreach(_path ${_paths})
    set(_nested FALSE)
    foreach(_other ${_paths})
      string(FIND "${_path}" "${_other}/" _at)
      if(_at EQUAL 0)
        set(_nested TRUE)
      endif()
    endforeach()
    if(_nested)
      continue()
    endif()
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_path})
    get_filename_component(_parent ${_root}/${_rel} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    file(CREATE_LINK ${_path} ${_root}/${_rel} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${_root})
endfunction()

# The desktop build's one compile definition, on a desktop target and on
# everything that links it.
function(loftan_mark_desktop target)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_compile_definitions(${target} INTERFACE LOFTAN_DESKTOP=1)
  else()
    target_compile_definitions(${target} PUBLIC LOFTAN_DESKTOP=1)
  endif()
endfunction()

# out = deps with each framework module that has a desktop variant replaced
# by that variant.
function(loftan_desktop_variants out)
  set(_mapped "")
  foreach(_dep ${ARGN})
    if(_dep IN_LIST LOFTAN_DESKTOP_MODULES)
      list(APPEND _mapped ${_dep}_desktop)
    else()
      list(APPEND _mapped ${_dep})
    endif()
  endforeach()
  set(${out} ${_mapped} PARENT_SCOPE)
endfunction()

# One GoogleTest program per subsystem (or one per test file with
# LOFTAN_SPLIT_TESTS). The library under test is linked whole so that class
# types register as they do in the engine.
# SUPPORT names further test-support libraries the program links; those of
# WHOLE_SUPPORT are linked whole, for what they install when loaded (the
# desktop program's library installs the hooks the framework reaches it by).
# DESKTOP builds a test program of the desktop variants: it links the desktop
# build of the test support.
function(loftan_test_program name lib)
  cmake_parse_arguments(ARG "DESKTOP" "" "SUPPORT;WHOLE_SUPPORT" ${ARGN})
  set(_support loftan_test_support)
  if(ARG_DESKTOP)
    set(_support loftan_test_support_desktop)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  loftan_keep_test_files(_srcs)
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
    foreach(_whole ${ARG_WHOLE_SUPPORT})
      loftan_link_whole(${_exe} ${_whole})
    endforeach()
    target_link_libraries(${_exe} PRIVATE ${ARG_SUPPORT} ${_support} GTest::gtest GTest::gtest_main)
    if(ARG_DESKTOP)
      # A desktop test that needs a Qt application gets the display-less
      # platform; none may wait on an event loop for long.
      gtest_discover_tests(${_exe} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
    else()
      gtest_discover_tests(${_exe} DISCOVERY_TIMEOUT 60)
    endif()
  endforeach()
endfunction()

# Keeps, of the sources in the list named by var, those LOFTAN_TEST_FILES
# names and every support source (one not ending in Test.cpp). A program
# none of whose test files is named keeps them all: the folders'
# CMakeLists.txt refer to every program, and a build that names test files
# builds only the programs that hold them.
function(loftan_keep_test_files var)
  if(NOT LOFTAN_TEST_FILES)
    return()
  endif()
  set(_kept "")
  set(_tests 0)
  foreach(_src ${${var}})
    get_filename_component(_stem ${_src} NAME_WE)
    if(NOT _stem MATCHES "Test$")
      list(APPEND _kept ${_src})
    elseif(_stem IN_LIST LOFTAN_TEST_FILES)
      list(APPEND _kept ${_src})
      math(EXPR _tests "${_tests} + 1")
    endif()
  endforeach()
  if(_tests GREATER 0)
    set(${var} ${_kept} PARENT_SCOPE)
  endif()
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

# Turns on moc for target. moc writes Qt's code, not ours: it keeps the
# ordinary warnings of the build but not the strict ones, so that a Qt
# upgrade cannot break LOFTAN_STRICT.
function(loftan_automoc target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  if(LOFTAN_STRICT)
    get_target_property(_binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${_binary_dir}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "-Wno-shadow;-Wno-pedantic;-Wno-error")
  endif()
endfunction()
