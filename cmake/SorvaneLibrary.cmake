# sorvane_library(<target> [QT] DEPS <libs...>)
# One static library per folder, made of every .cpp file in it (new files need no
# CMake edit). A folder with no sources yet becomes an interface library so that
# its dependents still configure.
function(sorvane_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# sorvane_gtest(<target> DEPS <libs...>): a GoogleTest program from every .cpp file
# of the folder, each test case registered with CTest.
function(sorvane_gtest name)
  cmake_parse_arguments(A "" "" "DEPS;LABELS;ENV" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${A_LABELS}" ENVIRONMENT "${A_ENV}")
endfunction()
