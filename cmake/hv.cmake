# Every program links its static libraries as one group, so that libraries
# that call each other (a game's platform layer and its game code) resolve
# whatever the order of the link line.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_EXECUTABLE
    "<CMAKE_${lang}_COMPILER> <FLAGS> <CMAKE_${lang}_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> -Wl,--start-group <LINK_LIBRARIES> -Wl,--end-group")
endforeach()

# Flags every target of the project builds with.
add_library(hv_flags INTERFACE)
target_compile_options(hv_flags INTERFACE -Wall -Wextra -ffp-contract=off -fno-fast-math -fno-strict-aliasing)
target_include_directories(hv_flags INTERFACE ${PROJECT_SOURCE_DIR})
if(HV_SANITIZE)
  target_compile_options(hv_flags INTERFACE -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(hv_flags INTERFACE -fsanitize=address,undefined)
endif()
if(HV_FUZZ)
  target_compile_options(hv_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  # The programs of this configuration link the sanitizers' runtimes too.
  target_link_options(hv_flags INTERFACE -fsanitize=address,undefined)
endif()

# hv_library(name SOURCES ... [LIBS ...]): one static library for one folder.
function(hv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC hv_flags ${A_LIBS})
endfunction()

# hv_test(name [ONE_PROCESS] SOURCES ... [LIBS ...]): one GoogleTest suite run
# by CTest, each test in a process of its own, or with ONE_PROCESS the whole
# suite in one (for suites whose every test pays a costly start-up).
function(hv_test name)
  cmake_parse_arguments(A "ONE_PROCESS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/hv_test_main.cpp)
  target_link_libraries(${name} PRIVATE hv_flags ${A_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE HV_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(A_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# hv_bench(name SOURCES ... [LIBS ...]): one Google Benchmark program.
function(hv_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE hv_flags ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# hv_fuzz(name SOURCES ... [LIBS ...]): one libFuzzer target.
function(hv_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE hv_flags ${A_LIBS})
  add_dependencies(hv_fuzz_all ${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

# hv_build_sources(target build): the target's sources are one game build's
# (0 game A USA, 1 game B, 2 game A PAL/Japan): their routed host calls reach
# that build's table (host/host_routed.inc), and the global ones stay out of
# sight.
function(hv_build_sources target build)
  target_compile_definitions(${target} PRIVATE HOST_BUILD_INDEX=${build})
endfunction()

# Game A is compiled once per data build (USA, PAL/Japan), each inside its own
# namespace so that both can live in one program. hlv_usa_defs / hlv_jpn_defs
# carry a build's definitions to whatever includes game A's headers.
foreach(b usa jpn)
  add_library(hlv_${b}_defs INTERFACE)
  target_compile_definitions(hlv_${b}_defs INTERFACE HLV_NS=hlv_${b} HLV_JPN=$<STREQUAL:${b},jpn>)
endforeach()

# hv_gamea_library(name SOURCES ... [LIBS ...] [GAMEA_LIBS ...]): builds
# ${name}_usa and ${name}_jpn; GAMEA_LIBS names other game A libraries
# without their build suffix.
function(hv_gamea_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;GAMEA_LIBS" ${ARGN})
  foreach(b usa jpn)
    add_library(${name}_${b} STATIC ${A_SOURCES})
    target_link_libraries(${name}_${b} PUBLIC hv_flags ${A_LIBS} PRIVATE hlv_${b}_defs)
    hv_build_sources(${name}_${b} $<IF:$<STREQUAL:${b},jpn>,2,0>)
    foreach(l IN LISTS A_GAMEA_LIBS)
      target_link_libraries(${name}_${b} PUBLIC ${l}_${b})
    endforeach()
  endforeach()
endfunction()
