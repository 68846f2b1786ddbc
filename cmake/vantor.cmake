# vantor_module(NAME [SOURCES f.cpp ...] [DEPS target ...] [PRIVATE_DEPS target ...])
#   A static library `vantor_<NAME>` from the folder's .cpp files (all of them when SOURCES is not given).
#   Headers are included from src/, as "<module>/<file>.h".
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
    return()
  endif()
  add_library(vantor_${NAME} STATIC ${M_SOURCES})
  target_include_directories(vantor_${NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(vantor_${NAME} PUBLIC ${M_DEPS} Threads::Threads PRIVATE ${M_PRIVATE_DEPS})
endfunction()

# vantor_test(NAME [SOURCES ...] DEPS target ... [ENV VAR=value ...] [LABELS ...])
#   One GoogleTest executable `test_<NAME>` from the folder's .cpp files, run by CTest as one test.
#   Tests find the built executable through the VANTOR_EXE environment variable.
function(vantor_test NAME)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;DEPS;ENV;LABELS" ${ARGN})
  if(NOT T_SOURCES)
    file(GLOB T_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(test_${NAME} ${T_SOURCES})
  target_include_directories(test_${NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${NAME} PRIVATE ${T_DEPS} GTest::gtest_main GTest::gmock Threads::Threads)
  # Tests build records with partial designated initialisers on purpose.
  target_compile_options(test_${NAME} PRIVATE -Wno-missing-field-initializers)
  if(TARGET vantor)
    add_dependencies(test_${NAME} vantor)
  endif()
  add_test(NAME ${NAME} COMMAND test_${NAME} --gtest_color=no)
  set_tests_properties(${NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${NAME};${T_LABELS}"
    ENVIRONMENT "VANTOR_EXE=${CMAKE_BINARY_DIR}/vantor;VANTOR_SOURCE_DIR=${CMAKE_SOURCE_DIR};LP_NUM_THREADS=2;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;${T_ENV}")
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
endfunction()
