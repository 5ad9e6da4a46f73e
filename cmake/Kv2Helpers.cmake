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
# LABEL is the ctest label of every test in it (unit, cli or gui); SLOW lists
# gtest filter patterns of the long-running ones, which get the label "slow" too.
function(kv2_add_test_folder name)
  cmake_parse_arguments(T "" "LABEL" "LIBS;SLOW" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "kv2_add_test_folder(${name}): LABEL is required")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(target test_${name})
  add_executable(${target} ${srcs})
  if(name STREQUAL "gui")
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  target_link_libraries(${target} PRIVATE ${T_LIBS} kv2testsupport GTest::gtest_main
                        GTest::gmock)
  set(environment "KV2_TEST_FIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
  if(NOT T_SLOW)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${environment}")
    return()
  endif()
  # Discovery writes the PROPERTIES values through several layers of list
  # expansion, which splits a two-label list; so the slow tests are discovered
  # on their own and get both labels from a file that ctest reads after the
  # discovered tests.
  list(JOIN T_SLOW ":" slow_filter)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_FILTER "-${slow_filter}"
                       PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${environment}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_FILTER "${slow_filter}"
                       TEST_LIST ${target}_SLOW_TESTS
                       PROPERTIES ENVIRONMENT "${environment}")
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_slow_labels.cmake)
  file(WRITE ${labels_file}
       "if(${target}_SLOW_TESTS)\n"
       "  set_tests_properties(\${${target}_SLOW_TESTS} PROPERTIES LABELS \"${T_LABEL};slow\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
