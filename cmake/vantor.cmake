include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
# Window, GL and font libraries: only the engine and the layers above it may link them.
set(VANTOR_PRESENTATION_LAYERS engine client app)
set(VANTOR_PRESENTATION_LIBRARIES SDL2::SDL2 SDL2::SDL2main SDL2::SDL2-static PkgConfig::EPOXY
    Freetype::Freetype harfbuzz::harfbuzz harfbuzz::harfbuzz-subset)

# The layer of the folder being configured: the first folder under src/.
function(vantor_layer_of_dir DIR OUT)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${DIR})
  string(REGEX MATCH "^[^/]+" layer "${rel}")
  if(NOT layer IN_LIST VANTOR_LAYERS)
    message(FATAL_ERROR "${DIR}: a module folder sits in src/<layer>/<module>/, one of the layers ${VANTOR_LAYERS}")
  endif()
  set(${OUT} ${layer} PARENT_SCOPE)
endfunction()

# Marks TARGET as a module of the current folder's layer and records what it links, for the check.
function(vantor_register_module TARGET)
  vantor_layer_of_dir(${CMAKE_CURRENT_SOURCE_DIR} layer)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(TARGET ${TARGET} PROPERTY VANTOR_LAYER ${layer})
  set_property(TARGET ${TARGET} PROPERTY VANTOR_FOLDER ${folder})
  set_property(TARGET ${TARGET} PROPERTY VANTOR_LINKS ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VANTOR_MODULES ${TARGET})
  # Presentation libraries are checked at once: they exist before any module is declared.
  if(NOT layer IN_LIST VANTOR_PRESENTATION_LAYERS)
    foreach(dep IN LISTS ARGN)
      if(dep IN_LIST VANTOR_PRESENTATION_LIBRARIES)
        message(FATAL_ERROR "${TARGET} (${layer}) may not link ${dep}: windows, GL and fonts belong to the "
                            "layers ${VANTOR_PRESENTATION_LAYERS}")
      endif()
    endforeach()
  endif()
endfunction()

# Run once at the end of the configure step, when every module target exists.
function(vantor_check_layers)
  get_property(modules GLOBAL PROPERTY VANTOR_MODULES)
  foreach(module IN LISTS modules)
    get_property(layer TARGET ${module} PROPERTY VANTOR_LAYER)
    get_property(links TARGET ${module} PROPERTY VANTOR_LINKS)
    set(allowed ${layer} ${VANTOR_LAYER_USES_${layer}})
    foreach(dep IN LISTS links)
      if(NOT TARGET ${dep})
        continue()
      endif()
      get_property(dep_layer TARGET ${dep} PROPERTY VANTOR_LAYER)
      if(NOT dep_layer)
        continue()  # a third-party library
      endif()
      if(NOT dep_layer IN_LIST allowed)
        message(FATAL_ERROR "${module} (${layer}) may not link ${dep} (${dep_layer}): the ${layer} layer links "
                            "only ${allowed}")
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vantor_check_layers)

# A folder is one module: its library is named after it, `vantor_<module>`, or `vantor_<layer>_<module>`
# where folders of two layers share the module's name. Embedded assets (`vantor_embed`) are libraries of
# their own beside it. The one folder that builds a second library: `client/lightmaps`, because the baker
# (tools/bake_lightmaps) links the lookups in `vantor_lightmaps` and `vantor_lightmaps_apply` links the
# bake it writes, so one library would have to be built before itself.
set(VANTOR_SECOND_LIBRARIES vantor_lightmaps_apply)
function(vantor_check_names)
  get_property(modules GLOBAL PROPERTY VANTOR_MODULES)
  set(names "")
  foreach(module IN LISTS modules)
    get_property(folder TARGET ${module} PROPERTY VANTOR_FOLDER)
    string(REGEX REPLACE "^[^/]+/" "" name "${folder}")
    list(APPEND names ${folder}=${name})
  endforeach()
  list(REMOVE_DUPLICATES names)
  foreach(module IN LISTS modules)
    get_property(folder TARGET ${module} PROPERTY VANTOR_FOLDER)
    get_property(embedded TARGET ${module} PROPERTY VANTOR_EMBEDDED)
    if(embedded OR module IN_LIST VANTOR_SECOND_LIBRARIES)
      continue()
    endif()
    string(REGEX REPLACE "^[^/]+/" "" name "${folder}")
    set(sharing ${names})
    list(FILTER sharing INCLUDE REGEX "=${name}$")
    list(LENGTH sharing layers)
    if(layers GREATER 1)
      string(REPLACE "/" "_" expected "vantor_${folder}")
    else()
      set(expected vantor_${name})
    endif()
    if(NOT module STREQUAL expected)
      message(FATAL_ERROR "${module} (src/${folder}) is not named after its folder: the library is ${expected}")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vantor_check_names)

# vantor_module(NAME [SOURCES f.cpp ...] [DEPS target ...] [PRIVATE_DEPS target ...])
#   A static library `vantor_<NAME>` from the folder's .cpp files (all of them when SOURCES is not given).
#   Headers are included from src/ with their layer, as "<layer>/<module>/<file>.h".
function(vantor_module NAME)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT M_SOURCES)
    file(GLOB M_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT M_SOURCES)
    # A header-only module (or one whose first source is still being written).
    add_library(vantor_${NAME} INTERFACE)
    target_include_directories(vantor_${NAME} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(vantor_${NAME} INTERFACE ${M_DEPS} ${M_PRIVATE_DEPS} Threads::Threads)
  else()
    add_library(vantor_${NAME} STATIC ${M_SOURCES})
    target_include_directories(vantor_${NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(vantor_${NAME} PUBLIC ${M_DEPS} Threads::Threads PRIVATE ${M_PRIVATE_DEPS})
    vantor_use_common_pch(vantor_${NAME})
  endif()
  vantor_register_module(vantor_${NAME} ${M_DEPS} ${M_PRIVATE_DEPS})
endfunction()

# The standard headers and GLM headers most sources include, precompiled once: they cost each source a
# second or more of the build otherwise. Every module library, tool and benchmark reuses one precompiled
# header of them (`vantor_use_common_pch`); every test executable one that adds GoogleTest. A target whose
# flags do not match just reads the headers as usual. Only system headers go in: a project header here would
# rebuild every source whenever it changed.
set(VANTOR_COMMON_PCH_HEADERS
  <algorithm> <array> <atomic> <bit> <charconv> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <deque> <filesystem> <functional> <limits> <map> <memory> <mutex> <numbers> <optional> <set> <span> <string>
  <string_view> <thread> <tuple> <type_traits> <unordered_map> <unordered_set> <utility> <variant> <vector>
  <glm/glm.hpp> <glm/gtc/matrix_transform.hpp> <glm/gtc/quaternion.hpp>)

function(vantor_use_common_pch TARGET)
  if(NOT TARGET vantor_common_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vantor_common_pch.cpp CONTENT "")
    add_library(vantor_common_pch STATIC ${CMAKE_BINARY_DIR}/vantor_common_pch.cpp)
    target_link_libraries(vantor_common_pch PRIVATE glm::glm Threads::Threads)
    target_precompile_headers(vantor_common_pch PRIVATE ${VANTOR_COMMON_PCH_HEADERS})
  endif()
  target_precompile_headers(${TARGET} REUSE_FROM vantor_common_pch)
endfunction()

function(vantor_test_pch)
  if(TARGET vantor_test_pch)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vantor_test_pch.cpp CONTENT "")
  add_library(vantor_test_pch STATIC ${CMAKE_BINARY_DIR}/vantor_test_pch.cpp)
  target_link_libraries(vantor_test_pch PRIVATE GTest::gtest_main GTest::gmock glm::glm Threads::Threads)
  target_compile_options(vantor_test_pch PRIVATE -Wno-missing-field-initializers)
  target_precompile_headers(vantor_test_pch PRIVATE <gtest/gtest.h> ${VANTOR_COMMON_PCH_HEADERS})
endfunction()

# vantor_test(NAME [SOURCES ...] DEPS target ... [TIMEOUT s] [COST s] [ENV VAR=value ...] [LABELS ...])
#   One GoogleTest executable `test_<NAME>` from the folder's .cpp files, run by CTest as one test.
#   Tests find the built executable through the VANTOR_EXE environment variable.
#   COST (default: the timeout) orders a parallel run that has no timings yet (a clean build): the
#   costliest start first. A long real-process run gives the seconds it takes on a loaded machine.
#   VANTOR_TEST_PROCESSORS, when a folder sets it, is the cores each of its tests counts in a parallel
#   run (the suites that run a real client, which renders on several threads and holds gigabytes).
#   VANTOR_TEST_CLIENT_MEMORY, when a folder sets it, is the gigabytes each of its tests' clients hold: the
#   test takes that many slots of the resource `memory_gb`, so that a run given a resource spec (test.sh
#   writes one from the machine's free memory) never starts more clients at once than the memory holds.
#   VANTOR_TEST_TIMEOUT in the test's environment is its time-out: a child the test starts is stopped, and
#   reported, before CTest would stop the test without a word.
function(vantor_test NAME)
  cmake_parse_arguments(T "" "TIMEOUT;COST" "SOURCES;DEPS;ENV;LABELS" ${ARGN})
  if(NOT T_SOURCES)
    file(GLOB T_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_COST)
    set(T_COST ${T_TIMEOUT})
  endif()
  add_executable(test_${NAME} ${T_SOURCES})
  target_include_directories(test_${NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${NAME} PRIVATE ${T_DEPS} GTest::gtest_main GTest::gmock Threads::Threads)
  # Tests build records with partial designated initialisers on purpose.
  target_compile_options(test_${NAME} PRIVATE -Wno-missing-field-initializers)
  vantor_test_pch()
  target_precompile_headers(test_${NAME} REUSE_FROM vantor_test_pch)
  # The test runs the executable: its link waits for it, its sources do not (a target dependency would hold
  # every test source of a clean build until the executable, and the lightmap bake before it, were done).
  if(TARGET vantor)
    set_property(TARGET test_${NAME} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:vantor>)
  endif()
  add_test(NAME ${NAME} COMMAND test_${NAME} --gtest_color=no)
  set_tests_properties(${NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    COST ${T_COST}  # the long suites start first, so they do not end a parallel run alone
    LABELS "${NAME};${T_LABELS}"
    ENVIRONMENT "VANTOR_EXE=${CMAKE_BINARY_DIR}/vantor;VANTOR_SOURCE_DIR=${CMAKE_SOURCE_DIR};VANTOR_TEST_TIMEOUT=${T_TIMEOUT};LP_NUM_THREADS=2;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;${T_ENV}")
  if(VANTOR_TEST_PROCESSORS)
    set_tests_properties(${NAME} PROPERTIES PROCESSORS ${VANTOR_TEST_PROCESSORS})
  endif()
  vantor_test_client_memory(${NAME})
endfunction()

# The memory slots of a test that runs clients (VANTOR_TEST_CLIENT_MEMORY of its folder), for a test added
# by hand beside a vantor_test.
function(vantor_test_client_memory NAME)
  if(VANTOR_TEST_CLIENT_MEMORY)
    set_tests_properties(${NAME} PROPERTIES RESOURCE_GROUPS "memory_gb:${VANTOR_TEST_CLIENT_MEMORY}")
  endif()
endfunction()

# vantor_bench(NAME [SOURCES ...] DEPS target ...)
#   One Google Benchmark executable `bench_<NAME>` (built, not run by the test command).
function(vantor_bench NAME)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT B_SOURCES)
    file(GLOB B_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(bench_${NAME} ${B_SOURCES})
  target_include_directories(bench_${NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(bench_${NAME} PRIVATE ${B_DEPS} benchmark::benchmark_main Threads::Threads)
  vantor_use_common_pch(bench_${NAME})
endfunction()
