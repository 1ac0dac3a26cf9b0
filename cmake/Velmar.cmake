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

# The version of the plug-in contract, as platform/com/PluginContract.h writes it (the one
# place it is written; a change there configures the build again).
set(velmar_contract_header ${PROJECT_SOURCE_DIR}/platform/com/PluginContract.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${velmar_contract_header})
file(STRINGS ${velmar_contract_header} velmar_contract_line
     REGEX "^constexpr uint32_t kPluginContractVersion = [0-9]+")
string(REGEX MATCH "= ([0-9]+)" velmar_contract_match "${velmar_contract_line}")
set(VELMAR_PLUGIN_CONTRACT "${CMAKE_MATCH_1}")
if(NOT VELMAR_PLUGIN_CONTRACT MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no kPluginContractVersion in ${velmar_contract_header}")
endif()
message(STATUS "Plug-in contract ${VELMAR_PLUGIN_CONTRACT}: libraries lib<name>.so.${VELMAR_PLUGIN_CONTRACT}")

# Every shared library of the project carries the contract in its file name and SONAME
# (libKordrvCore.so.3), and so in the DT_NEEDED entry of each binary that links it: the
# system's loader binds a binary of one contract only to libraries of that contract, in
# whatever folder it looks, and one of another contract is never found under that name. The
# file is made under that one name: no link libKordrvCore.so beside it, which a copy of a
# previous build's libKordrvCore.so into the folder would write through, over this build's
# library. Called once all targets exist, it names every SHARED library of the tree that does
# not choose its name itself (SUFFIX or SOVERSION set: a stand-in for a system library, a
# fixture of another contract) or is not marked VELMAR_UNVERSIONED (a fixture named as the
# builds before the versioned names were). The plug-ins opened only by identifier are MODULE
# libraries: no SONAME, nothing links them, and they keep their plain names.
function(velmar_version_shared_libraries dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(suffix ${target} SUFFIX)
    get_target_property(soversion ${target} SOVERSION)
    get_target_property(unversioned ${target} VELMAR_UNVERSIONED)
    # A SOVERSION of its own may be "0" (the stand-in libgpib.so.0), which CMake reads as false.
    if(type STREQUAL "SHARED_LIBRARY" AND NOT suffix AND soversion STREQUAL "soversion-NOTFOUND" AND NOT unversioned)
      set_target_properties(${target} PROPERTIES SUFFIX ".so.${VELMAR_PLUGIN_CONTRACT}")
      set(suffix ".so.${VELMAR_PLUGIN_CONTRACT}")
    endif()
    if(type STREQUAL "SHARED_LIBRARY" AND suffix MATCHES "^\\.so\\.([0-9]+)$")
      velmar_remove_other_contracts(${target} ${CMAKE_MATCH_1})
    elseif(type STREQUAL "MODULE_LIBRARY" AND NOT suffix)
      # A plug-in opened by identifier keeps its plain name; a lib<name>.so.<m> beside it is
      # another contract's all the same.
      velmar_remove_other_contracts(${target} ${VELMAR_PLUGIN_CONTRACT})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    velmar_version_shared_libraries(${subdir})
  endforeach()
endfunction()

# The files of `target` (lib<name>.so.<contract>, a library of the project or a fixture named
# as a build of another contract names it; or a plug-in lib<name>.so, which no contract's
# number names) that a build of another contract left beside it,
# lib<name>.so.<m>: removed as the build is configured, which a change of the contract makes
# happen. Otherwise they would stay in bin/ and go with every copy of it, and a fixture's
# folder would hold a library under the name of this contract's.
function(velmar_remove_other_contracts target contract)
  get_target_property(dir ${target} LIBRARY_OUTPUT_DIRECTORY)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(NOT dir OR dir MATCHES "\\$<")
    return()
  endif()
  file(GLOB left LIST_DIRECTORIES false "${dir}/lib${name}.so.*")
  foreach(file IN LISTS left)
    string(REGEX MATCH "\\.so\\.([0-9]+)$" number "${file}")
    if(number AND NOT CMAKE_MATCH_1 STREQUAL contract)
      message(STATUS "Removing ${file}, of plug-in contract ${CMAKE_MATCH_1}")
      file(REMOVE "${file}")
    endif()
  endforeach()
endfunction()

# A library that plug-ins link and that is also created by identifier (a driver,
# "KordrvCx.clsKorCx"): beside its versioned file, which the plug-ins bind, a copy under the
# plain name lib<name>.so that creation by identifier opens. A copy, not a link, for the reason
# above; written beside and renamed over the last, as the linker replaces a file, so that a
# program running with it keeps the one it has. In one process the two are one library:
# creation by identifier takes the versioned one when it is loaded already.
# The copy's file name is kept on the target as VELMAR_PLAIN_COPY (a generator expression).
function(velmar_plain_copy target)
  set(name "$<TARGET_FILE_PREFIX:${target}>$<TARGET_FILE_BASE_NAME:${target}>.so")
  set(plain "$<TARGET_FILE_DIR:${target}>/${name}")
  set_target_properties(${target} PROPERTIES VELMAR_PLAIN_COPY "${name}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${target}>" "${plain}.new"
    COMMAND ${CMAKE_COMMAND} -E rename "${plain}.new" "${plain}"
    VERBATIM)
endfunction()
