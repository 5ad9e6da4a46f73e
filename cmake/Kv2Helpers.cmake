# Collects the .cpp/.c files directly inside each listed folder (not recursive,
# so astro/pages stays out of kv2core).
function(kv2_glob_sources out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# One GoogleTest program per test folder: tests/<name>/*.cpp -> test_<name>.
function(kv2_add_test_folder name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  if(name STREQUAL "gui")
    set_target_properties(test_${name} PROPERTIES AUTOMOC ON)
  endif()
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} kv2testsupport GTest::gtest_main
                        GTest::gmock)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "KV2_TEST_FIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
endfunction()
