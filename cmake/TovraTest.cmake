# The one helper that registers every test.
#   tovra_add_test(NAME name SOURCES ... [LIBS ...] [DISPLAY] [SERIAL] [WEBVIEW] [LABELS ...]
#                  [TIMEOUT s])
# WEBVIEW marks a test that runs the embedded web engine (CTest label webview): its own code
# is not built for the sanitizers, and it mismatches sized deletes and keeps objects until
# the process ends, so those two checks are off for such a test (every other check stays on).
# LABELS threads marks a test that starts threads of its own or of GStreamer, PulseAudio or
# the web engine: the tsan preset runs those (scripts/run-tests.sh), with tests/tsan.supp.
# Tests run headless: Qt's offscreen platform unless DISPLAY is given, in which case the
# test needs the X server that the test script starts with xvfb-run.
find_package(GTest REQUIRED)

function(tovra_add_test)
  cmake_parse_arguments(ARG "DISPLAY;SERIAL;WEBVIEW" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest tovra_test_main)
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  tovra_target_defaults(${ARG_NAME})
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  set(env "TOVRA_PROGRAM_DIR=${TOVRA_PROGRAM_DIR}" "TOVRA_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}/tests"
      "TOVRA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
      "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp:second_deadlock_stack=1:die_after_fork=0"
      "QTWEBENGINE_DISABLE_SANDBOX=1" "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"
      # No session bus on a test display: an address that is refused at once, so that Qt's
      # accessibility bridge does not fork a bus launcher (which can hang the forked child of
      # a sanitized process) and wait for it.
      "DBUS_SESSION_BUS_ADDRESS=unix:path=${CMAKE_BINARY_DIR}/tests/no-session-bus"
      ${ARG_ENV})
  if(ARG_WEBVIEW)
    list(APPEND ARG_LABELS webview)
    list(APPEND env "ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=0:abort_on_error=0")
  endif()
  if(NOT ARG_DISPLAY)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT}
                       LABELS "${ARG_LABELS}")
  if(ARG_SERIAL)
    set_tests_properties(${ARG_NAME} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
