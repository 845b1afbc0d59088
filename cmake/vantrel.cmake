# Allowed dependencies between layers: the interfaces depend on nothing sideways,
# features only on the interfaces and on the shared feature folders they name. A layer may
# include the headers and link the libraries of the layers it lists; every folder of src/ needs
# a line here (the layer_includes test reads this table and every #include of src/).
set(VANTREL_ALLOWED_vorn "")
set(VANTREL_ALLOWED_xr vorn)
set(VANTREL_ALLOWED_android vorn)
set(VANTREL_ALLOWED_host vorn android)
set(VANTREL_ALLOWED_relay vorn)
set(VANTREL_ALLOWED_logic vorn)
set(VANTREL_ALLOWED_text vorn)
set(VANTREL_ALLOWED_telemetry vorn xr android host)
set(VANTREL_ALLOWED_interaction vorn xr android host)
set(VANTREL_ALLOWED_movie vorn)
set(VANTREL_ALLOWED_training vorn xr android host relay text telemetry interaction review chroma movie)
set(VANTREL_ALLOWED_review vorn xr android host text interaction)
set(VANTREL_ALLOWED_chroma vorn android host text interaction telemetry)
set(VANTREL_ALLOWED_world vorn xr android host relay)
set(VANTREL_ALLOWED_desktop vorn xr android host)
set(VANTREL_ALLOWED_report vorn relay telemetry desktop movie)
# Backends that live inside an interface folder are layers of their own; VANTREL_FOLDER_<layer>
# names such a layer's folder below src/ (any other layer is the folder of its name). Of src/,
# only the desktop layer uses them; the programs and the tests link them too.
set(VANTREL_ALLOWED_xr_simulated vorn xr)
set(VANTREL_FOLDER_xr_simulated xr/simulated)
set(VANTREL_ALLOWED_android_clocks vorn android)
set(VANTREL_FOLDER_android_clocks android/clocks)
list(APPEND VANTREL_ALLOWED_desktop xr_simulated android_clocks)

# The include check reads the table above and nothing below.
if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# A discarded service registration would withdraw the service at once: make that an error.
set(VANTREL_WARNINGS -Wall -Wextra -Wpedantic -Werror=unused-result)
# Boost.Asio/Beast and glm are header-only; keep their configuration in one place.
add_library(vantrel_base INTERFACE)
target_compile_options(vantrel_base INTERFACE ${VANTREL_WARNINGS})
target_compile_definitions(vantrel_base INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL BOOST_ASIO_NO_DEPRECATED)
target_include_directories(vantrel_base INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vantrel_base INTERFACE fmt::fmt Threads::Threads)

# vantrel_library(NAME [DEPENDS layer...] [LIBS target...])
# Creates vantrel_NAME from every .cpp of its folder (src/NAME, or VANTREL_FOLDER_NAME) except
# those of layers nested in it, and refuses a layer dependency that the table above does not allow.
function(vantrel_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  if(NOT DEFINED VANTREL_ALLOWED_${name})
    message(FATAL_ERROR "layer ${name} has no VANTREL_ALLOWED_${name} in cmake/vantrel.cmake")
  endif()
  foreach(dep IN LISTS ARG_DEPENDS)
    if(NOT dep IN_LIST VANTREL_ALLOWED_${name})
      message(FATAL_ERROR "layer ${name} may not depend on layer ${dep}")
    endif()
  endforeach()
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^vantrel_")
      message(FATAL_ERROR "layer ${name}: name the layers it uses in DEPENDS, not ${lib} in LIBS")
    endif()
  endforeach()

  set(folder ${name})
  if(DEFINED VANTREL_FOLDER_${name})
    set(folder ${VANTREL_FOLDER_${name}})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  get_cmake_property(variables VARIABLES)
  foreach(variable IN LISTS variables)
    if(variable MATCHES "^VANTREL_FOLDER_(.+)$" AND NOT CMAKE_MATCH_1 STREQUAL name)
      string(FIND "${${variable}}/" "${folder}/" position)
      if(position EQUAL 0)  # a layer nested in this one builds its own library
        foreach(source IN LISTS sources)
          string(FIND "${source}" "${PROJECT_SOURCE_DIR}/src/${${variable}}/" position)
          if(position EQUAL 0)
            list(REMOVE_ITEM sources ${source})
          endif()
        endforeach()
      endif()
    endif()
  endforeach()

  add_library(vantrel_${name} STATIC ${sources})
  list(TRANSFORM ARG_DEPENDS PREPEND vantrel_ OUTPUT_VARIABLE dep_targets)
  target_link_libraries(vantrel_${name} PUBLIC vantrel_base ${dep_targets} ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY VANTREL_LIBRARIES vantrel_${name})
endfunction()

# Programs (the vantrel command, benchmarks, fuzzers) link every library of the project.
function(vantrel_link_all target)
  get_property(libs GLOBAL PROPERTY VANTREL_LIBRARIES)
  target_link_libraries(${target} PRIVATE vantrel_base ${libs})
endfunction()

# vantrel_test(NAME SOURCES... LIBS ... [ENVIRONMENT VAR=VALUE...]): one GoogleTest binary, its
# cases registered with CTest (and run with ENVIRONMENT).
function(vantrel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Tests assemble what they check with the backends (the simulated headset, the desktop clocks).
  get_cmake_property(variables VARIABLES)
  set(backends "")
  foreach(variable IN LISTS variables)
    if(variable MATCHES "^VANTREL_FOLDER_(.+)$")
      list(APPEND backends vantrel_${CMAKE_MATCH_1})
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE vantrel_base ${ARG_LIBS} ${backends} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VANTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VANTREL_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets"
    VANTREL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  set(properties TIMEOUT 120)
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  # Parameters are named in the test names; without NO_PRETTY_VALUES CTest appends a struct's raw bytes.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${properties})
endfunction()
