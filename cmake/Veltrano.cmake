# Helpers shared by every folder: one static library per src/ folder, one test program per tests/ folder.

function(veltrano_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(VELTRANO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Turns Qt's own checks (Q_ASSERT, and with it QList::at's bounds check) on for the target in every build type.
# Qt leaves them out of release builds, where a read past a list's end reads stray memory without a sign; the
# lazy tables ask their screens for rows at any scroll or resize, so a screen that answers past its list must
# stop there, in CI too.
function(veltrano_qt_assertions target)
  target_compile_options(${target} PRIVATE -UQT_NO_DEBUG)
endfunction()

# A folder that has no sources yet makes no library; its dependants leave it out instead of failing to link.
# Folders are added in dependency order, so every library that exists is known by the time it is named.
function(veltrano_existing_deps out)
  set(deps)
  foreach(dep ${ARGN})
    if(dep MATCHES "^veltrano_" AND NOT TARGET ${dep})
      continue()
    endif()
    list(APPEND deps ${dep})
  endforeach()
  set(${out} ${deps} PARENT_SCOPE)
endfunction()

# veltrano_library(<folder> [EXCLUDE subfolder/] [DEPS targets...])
# Builds every .cpp under src/<folder> into the static library veltrano_<folder>, but those of a subfolder
# that makes a library of its own.
function(veltrano_library folder)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ARG_EXCLUDE}")
    list(FILTER headers EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ARG_EXCLUDE}")
  endif()
  # A folder's own main.cpp belongs to the program its CMakeLists.txt builds, not to the library.
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/main\\.cpp$")
  if(NOT sources)
    return()
  endif()
  set(target veltrano_${folder})
  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  veltrano_existing_deps(deps ${ARG_DEPS})
  target_link_libraries(${target} PUBLIC ${deps})
  veltrano_warnings(${target})
  # Only the Qt half needs moc; the engine never includes a Qt header.
  if(NOT "${ARG_DEPS}" MATCHES "Qt6::")
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  else()
    # moc runs again only when one of the folder's list files or the headers it read change, so it misses a class
    # that the glob picks up later (a merge, a new file). This list changes with the glob and counts as a list file.
    set(file_list ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.txt)
    file(CONFIGURE OUTPUT ${file_list} CONTENT "${sources};${headers}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file_list})
  endif()
endfunction()

# veltrano_tests(<folder> [LABELS labels...] [DEPS targets...])
# Builds every .cpp under tests/<folder> into <folder>_tests and registers each test case with CTest.
function(veltrano_tests folder)
  cmake_parse_arguments(ARG "" "" "LABELS;DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${folder}_tests)
  add_executable(${target} ${sources})
  veltrano_existing_deps(deps ${ARG_DEPS})
  target_link_libraries(${target} PRIVATE ${deps} GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  veltrano_warnings(${target})
  if(NOT "${ARG_DEPS}" MATCHES "Qt6::|veltrano_(platform|model|backend|lobby|vpn|app|screens)")
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS ${folder})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
