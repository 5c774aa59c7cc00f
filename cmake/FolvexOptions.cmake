# Compiler flags shared by every target of the project.
add_compile_options(-Wall -Wextra)

find_program(FOLVEX_CCACHE ccache)
if(FOLVEX_CCACHE AND NOT FOLVEX_FUZZ)
  set(CMAKE_C_COMPILER_LAUNCHER ${FOLVEX_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${FOLVEX_CCACHE})
endif()

# The gold linker links the large test programs in about half the GNU linker's time, with the
# same symbol wrapping rules the renderer's hooks rely on.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold FOLVEX_HAVE_GOLD)
if(FOLVEX_HAVE_GOLD AND NOT FOLVEX_FUZZ)
  add_link_options(-fuse-ld=gold)
endif()

if(FOLVEX_SANITIZE)
  # UndefinedBehaviorSanitizer without the checks on every memory access that AddressSanitizer
  # and the processor already answer: a null or out-of-object access faults or is reported by
  # AddressSanitizer, x86-64 loads misaligned data, and the dynamic-type check's classes are
  # few here. Those five checks made the optimised build half as long again (a third of an
  # uncached CI run on two processors); the checks kept are the ones the optimiser exploits
  # (overflow, shifts, bounds of arrays, enum and bool values, unreachable code).
  add_compile_options(-fsanitize=address,undefined
                      -fno-sanitize=alignment,null,object-size,pointer-overflow,vptr
                      -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # The sanitizers' link turns off --as-needed for the libraries after their runtimes, so a
  # sanitizer program loads libraries the release program does not (the GLX dispatcher, for
  # one) and hides faults that depend on what is loaded. Linked as the release program is.
  add_link_options(-fsanitize=address,undefined -Wl,--as-needed)
  # ctest starts a test program once for every test it holds. A position-dependent program has
  # no relative relocations for the loader to apply at each start: the largest test programs
  # carry millions of them, most of a short test's time.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
if(FOLVEX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(FOLVEX_TESTS AND NOT FOLVEX_FUZZ)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # Every test runs with a home and XDG folders of the build's own, set in ctest's environment
  # before any test starts: what a tool a test starts keeps there (GTK's and dconf's files, the
  # software driver's shader cache, which it places under the system's home of the user when no
  # XDG_CACHE_HOME is given) never lands in the home of whoever runs the tests. Tests that need
  # a fresh home make one of their own.
  set(FOLVEX_TEST_HOME "${CMAKE_BINARY_DIR}/test-home")
  file(WRITE "${CMAKE_BINARY_DIR}/test-home.cmake"
       "set(home \"${FOLVEX_TEST_HOME}\")\n"
       "foreach(sub .config .cache .local/share .local/state runtime)\n"
       "  file(MAKE_DIRECTORY \"\${home}/\${sub}\")\n"
       "endforeach()\n"
       "file(CHMOD \"\${home}/runtime\" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)\n"
       "set(ENV{HOME} \"\${home}\")\n"
       "set(ENV{XDG_CONFIG_HOME} \"\${home}/.config\")\n"
       "set(ENV{XDG_CACHE_HOME} \"\${home}/.cache\")\n"
       "set(ENV{XDG_DATA_HOME} \"\${home}/.local/share\")\n"
       "set(ENV{XDG_STATE_HOME} \"\${home}/.local/state\")\n"
       "set(ENV{XDG_RUNTIME_DIR} \"\${home}/runtime\")\n")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY TEST_INCLUDE_FILES
               "${CMAKE_BINARY_DIR}/test-home.cmake")
endif()
set(FOLVEX_TEST_BATCHES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/FolvexTestBatches.cmake")

# The folder of real PDF files the tests read (never copied into the project).
get_filename_component(FOLVEX_CORPUS "${CMAKE_SOURCE_DIR}/../shared/corpus" ABSOLUTE)
get_filename_component(FOLVEX_SHARED "${CMAKE_SOURCE_DIR}/../shared" ABSOLUTE)

# folvex_add_library(name SOURCES ... DEPS ...): one library per area, public headers in include/.
# Its sources are compiled sixteen to a unit, so the headers they share are read and their
# templates instantiated once per sixteen (the interface library's build takes a sixth less
# processor time than at eight to a unit): a source's own helpers need names of their own within
# its library (shared ones go in a private header of the library).
function(folvex_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# folvex_test_code_options(target): test programs' sources are compiled sixteen to a unit, so the
# headers they share (the engine session, the application, the test framework's) are read and
# their templates instantiated once per sixteen, not once per file — a third less compile time
# than eight to a unit: their helpers must have names of their own within a program (a file's
# helpers go in a namespace named after the file where two would meet). In the sanitizer build
# their own code is compiled without optimisation and without the undefined-behaviour checks,
# AddressSanitizer kept. The work they check runs in the libraries, which keep their level and
# both sanitizers; the test bodies' assertion macros are most of the compile time and gain
# nothing from optimising, and the undefined-behaviour checks on them (overflow of a test's own
# counters, mostly) made each test unit two thirds longer to compile than AddressSanitizer alone.
function(folvex_test_code_options target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  if(FOLVEX_SANITIZE)
    target_compile_options(${target} PRIVATE -O0 -fno-sanitize=undefined)
  endif()
endfunction()

# folvex_add_test(name SOURCES ... DEPS ... [LABELS ...]): one GoogleTest program, run by ctest.
function(folvex_add_test name)
  if(NOT FOLVEX_TESTS OR FOLVEX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  folvex_test_code_options(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} folvex_testing folvex_testing_corpus_skip
                                GTest::gtest GTest::gtest_main)
  # Its tests run a few to a process (see FolvexTestBatches.cmake), listed once it is built.
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_batches.cmake")
  list(JOIN ARG_LABELS "|" labels)
  string(REGEX REPLACE "^folvex_|_tests$" "" prefix "${name}")
  add_custom_command(TARGET ${name} POST_BUILD
    BYPRODUCTS "${ctest_file}"
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${name}>"
            -D "CTEST_FILE=${ctest_file}" -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "BATCH_SIZE=8" -D "TEST_PREFIX=${prefix}:" -D "TEST_LABELS=${labels}"
            -D "TEST_ENVIRONMENT=FOLVEX_CORPUS=${FOLVEX_CORPUS}|FOLVEX_SHARED=${FOLVEX_SHARED}"
            -P "${FOLVEX_TEST_BATCHES_SCRIPT}"
    VERBATIM)
  # A change to the listing script lists the tests again.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${FOLVEX_TEST_BATCHES_SCRIPT}")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE "${include_file}"
       "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\n"
       "else()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# folvex_area_tests(area DEPS ...): tests/*_test.cpp of an area become one program
# folvex_<area>_tests; tests/tsan/*_test.cpp become folvex_<area>_tsan_tests, labelled tsan (they
# run in every build, and alone under ThreadSanitizer with scripts/test --tsan).
function(folvex_area_tests area)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(sources)
    folvex_add_test(folvex_${area}_tests SOURCES ${sources} DEPS ${ARG_DEPS} LABELS ${area})
  endif()
  file(GLOB tsan_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tsan/*_test.cpp)
  if(tsan_sources)
    folvex_add_test(folvex_${area}_tsan_tests SOURCES ${tsan_sources} DEPS ${ARG_DEPS}
                    LABELS tsan)
  endif()
endfunction()

