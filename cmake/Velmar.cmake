# Shared build helpers.

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# in name order. `velmar_add_subdirs(FIRST a b)` adds a and b before the rest.
function(velmar_add_subdirs)
  cmake_parse_arguments(ARG "" "" "FIRST" ${ARGN})
  set(done "")
  foreach(d IN LISTS ARG_FIRST)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
      list(APPEND done ${d})
    endif()
  endforeach()
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(d IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${d}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      list(FIND done ${d} idx)
      if(idx EQUAL -1)
        add_subdirectory(${d})
      endif()
    endif()
  endforeach()
endfunction()

# velmar_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [QT] [ENV "A=b" ...])
# One GoogleTest executable; its tests are discovered when ctest runs.
function(velmar_test)
  cmake_parse_arguments(ARG "QT" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  set(env "VELMAR_PLUGIN_PATH=${CMAKE_BINARY_DIR}/bin" ${ARG_ENV})
  if(ARG_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # The environment goes through `cmake -E env` as the tests' launcher: CMake 3.25's test
  # discovery flattens a list given as the ENVIRONMENT property, so that only its first
  # entry would reach the tests.
  set_target_properties(${ARG_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${env}")
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()
