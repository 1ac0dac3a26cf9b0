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
# One GoogleTest executable; its tests are discovered when ctest runs, and each is started
# by ctest itself with the environment below (the entries are kept on the target as
# VELMAR_TEST_ENV).
function(velmar_test)
  cmake_parse_arguments(ARG "QT" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  set(env ${ARG_ENV} "VELMAR_PLUGIN_PATH=${CMAKE_BINARY_DIR}/bin")
  if(ARG_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_target_properties(${ARG_NAME} PROPERTIES VELMAR_TEST_ENV "${env}")
  velmar_test_env_include(${ARG_NAME} before "${env}")
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  velmar_test_env_include(${ARG_NAME} after "${env}")
endfunction()

# The environment of a test executable's discovered tests, as two CTest scripts around the
# one that discovers them. CMake 3.25's test discovery flattens a list given as a property,
# so that only its first entry would reach the tests; set here on the discovered tests, the
# ENVIRONMENT list stays whole. "before" gives the listing run the same environment (a test
# main may build its QApplication before it lists); "after" sets the property and puts
# ctest's own environment back.
function(velmar_test_env_include target when env)
  set(script "")
  if(when STREQUAL "after")
    string(APPEND script
      "if(${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
      "endif()\n")
  endif()
  foreach(entry IN LISTS env)
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} name)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${entry}" ${from} -1 value)
    set(saved "velmar_saved_env_${name}")
    if(when STREQUAL "before")
      string(APPEND script
        "unset(${saved})\n"
        "if(DEFINED ENV{${name}})\n"
        "  set(${saved} \"\$ENV{${name}}\")\n"
        "endif()\n"
        "set(ENV{${name}} [==[${value}]==])\n")
    else()
      string(APPEND script
        "if(DEFINED ${saved})\n"
        "  set(ENV{${name}} \"\${${saved}}\")\n"
        "else()\n"
        "  unset(ENV{${name}})\n"
        "endif()\n")
    endif()
  endforeach()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_env_${when}.cmake")
  file(GENERATE OUTPUT "${file}" CONTENT "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
