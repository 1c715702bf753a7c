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

# sorvane_gtest(<target> [SERIAL] DEPS <libs...>): a GoogleTest program from every .cpp
# file of the folder, each test case registered with CTest. SERIAL cases run alone, never
# beside other tests (timing-sensitive end-to-end runs on a small machine).
function(sorvane_gtest name)
  cmake_parse_arguments(A "SERIAL" "" "DEPS;LABELS;ENV" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock)
  set(properties LABELS "${A_LABELS}")
  if(A_ENV)
    list(APPEND properties ENVIRONMENT "${A_ENV}")
  endif()
  if(A_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()
