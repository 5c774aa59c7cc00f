# Run after a test program is built: lists its tests and writes a ctest file that runs them in
# batches of a few tests per process, each batch one ctest entry.
#
# A sanitizer build spends about half a second starting each test process (loading the
# sanitizer runtime, the libraries' static set-up, the leak check at exit) — far more than most
# tests take. Running a few tests per process keeps that cost small while ctest still spreads
# the batches over the processors and names the failing batch; the failing test itself is named
# in the output ctest prints on failure.
#
# Inputs (-D): TEST_EXECUTABLE, CTEST_FILE, TEST_WORKING_DIR, BATCH_SIZE, TEST_PREFIX (put
# before each entry's name, as suites of two programs may share a name), and TEST_LABELS and
# TEST_ENVIRONMENT as lists joined with '|'.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
                TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n"
                      "${listing}\n${errors}")
endif()

# Parameter values printed after '#' may hold any character; only the names are kept, and
# those are made of letters, digits, '_' and '/'.
string(REGEX REPLACE "[ \t]+#[^\n]*" "" listing "${listing}")
string(REGEX REPLACE "[^A-Za-z0-9_/.\n ]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

# Tests in listing order, grouped by suite: a batch never mixes suites, so its name says what
# it holds.
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "(^|/)DISABLED_")
      set(suite "")
    else()
      string(MAKE_C_IDENTIFIER "${suite}" key)
      if(NOT DEFINED tests_${key})
        list(APPEND suites "${suite}")
        set(tests_${key} "")
      endif()
    endif()
  elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)$")
    set(test "${CMAKE_MATCH_1}")
    if(NOT test MATCHES "^DISABLED_")
      list(APPEND tests_${key} "${suite}.${test}")
    endif()
  endif()
endforeach()

string(REPLACE "|" ";" labels "${TEST_LABELS}")
string(REPLACE "|" ";" environment "${TEST_ENVIRONMENT}")
set(script "# Written by FolvexTestBatches.cmake from ${TEST_EXECUTABLE} --gtest_list_tests\n")
set(total 0)
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  list(LENGTH tests_${key} count)
  if(count EQUAL 0)
    continue()
  endif()
  # Value-parameterised suites mostly run over real files, each test taking far longer than a
  # process start: smaller batches keep the slowest entry short and the processors evenly busy.
  set(size ${BATCH_SIZE})
  list(GET tests_${key} 0 first_test)
  if(first_test MATCHES "\\.[^.]*/")
    math(EXPR size "(${BATCH_SIZE} + 1) / 2")
  endif()
  math(EXPR batches "(${count} + ${size} - 1) / ${size}")
  math(EXPR last_batch "${batches} - 1")
  foreach(batch RANGE 0 ${last_batch})
    math(EXPR first "${batch} * ${size}")
    math(EXPR length "${count} - ${first}")
    if(length GREATER size)
      set(length ${size})
    endif()
    list(SUBLIST tests_${key} ${first} ${length} members)
    list(JOIN members ":" filter)
    if(batches EQUAL 1)
      set(name "${TEST_PREFIX}${suite}")
    else()
      math(EXPR number "${batch} + 1")
      set(name "${TEST_PREFIX}${suite} (${number} of ${batches})")
    endif()
    string(APPEND script
           "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
           "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${labels}]==]"
           " ENVIRONMENT [==[${environment}]==] WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==])\n")
    math(EXPR total "${total} + ${length}")
  endforeach()
endforeach()
if(total EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no tests")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
