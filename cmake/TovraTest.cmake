# The one helper that registers every test.
#   tovra_add_test(NAME name SOURCES ... [LIBS ...] [CORE | WINDOW] [DISPLAY] [SERIAL] [WEBVIEW]
#                  [LABELS ...] [TIMEOUT s] [LOCALES locale ... [LOCALE_FILTER gtest-filter]]
#                  [ZONES zone ... [ZONE_FILTER gtest-filter]])
# CORE runs the test on the core test main (tests/support/core_main.cpp): Qt Core's
# application object only, so that nothing of the widgets, GStreamer or the web engine comes
# in through the main of a test of the card format, the base helpers, the clip engine or
# another window-free unit. Every other test
# runs on the window test main (tests/support/window_main.cpp): the widgets' application
# object, with web views drawn as on the viewer's display.
# WINDOW marks a test of the main window on the demo card (tests/support/windowfixture.h):
# it links the window fixture and Qt Test, runs on the X server (DISPLAY), alone (SERIAL),
# with the web engine (WEBVIEW) and threads of its own (LABELS threads), 900 s unless TIMEOUT
# says otherwise, and builds the container library, the card tool and the map pages first.
# WEBVIEW marks a test that runs the embedded web engine (CTest label webview): its own code
# is not built for the sanitizers, and it mismatches sized deletes and keeps objects until
# the process ends, so those two checks are off for such a test (every other check stays on).
# LABELS threads marks a test that starts threads of its own or of GStreamer, PulseAudio or
# the web engine: the tsan preset runs those (scripts/run-tests.sh), with tests/tsan.supp.
# Tests run headless: Qt's offscreen platform unless DISPLAY is given, in which case the
# test needs the X server that the test script starts with xvfb-run.
# Tests run on the camera's home clock (TZ=Asia/Seoul) and in a C session (C.UTF-8: km/h,
# decimal points) unless they set their own.
# LOCALES runs the test (or the cases LOCALE_FILTER names) once more in each desktop
# language given, as NAME_de_DE and so on: the application object takes the C library's
# locale from LC_ALL as it does in a desktop session, and the test fails at once when that
# locale is not installed (scripts/install-deps.sh makes them).
# ZONES runs the test once more on each desktop time zone given, as NAME_UTC,
# NAME_America_Los_Angeles and so on (TZ set to the zone; ZONE_FILTER as LOCALE_FILTER).
find_package(GTest REQUIRED)

function(tovra_add_test)
  cmake_parse_arguments(ARG "CORE;WINDOW;DISPLAY;SERIAL;WEBVIEW"
                        "NAME;TIMEOUT;LOCALE_FILTER;ZONE_FILTER"
                        "SOURCES;LIBS;LABELS;ENV;LOCALES;ZONES" ${ARGN})
  if(ARG_CORE AND ARG_WINDOW)
    message(FATAL_ERROR "${ARG_NAME}: a test of the main window cannot run on the core test main")
  endif()
  if(ARG_WINDOW)
    set(ARG_DISPLAY TRUE)
    set(ARG_SERIAL TRUE)
    set(ARG_WEBVIEW TRUE)
    list(APPEND ARG_LIBS tovra_test_window Qt6::Test)
    list(APPEND ARG_LABELS threads)
    if(NOT ARG_TIMEOUT)
      set(ARG_TIMEOUT 900)
    endif()
  endif()
  set(main tovra_test_window_main)
  if(ARG_CORE)
    set(main tovra_test_core_main)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest ${main})
  if(TOVRA_SANITIZE MATCHES "thread")
    # OpenCV's parallel loops run on the calling thread under the thread checker
    # (tests/support/serialpool.cpp says why).
    target_sources(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/serialpool.cpp)
    target_link_libraries(${ARG_NAME} PRIVATE tovra_privacy)
  endif()
  if(ARG_WINDOW)
    add_dependencies(${ARG_NAME} KUVLib kuvcard tovra_map_pages)
  endif()
  # tests/ is the tests' own include root: their helpers are included as "support/NAME.h".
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
      "TZ=Asia/Seoul" ${ARG_ENV})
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
  set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "${env};LANG=C.UTF-8;LC_ALL=C.UTF-8"
                       TIMEOUT ${ARG_TIMEOUT}
                       LABELS "${ARG_LABELS}")
  if(ARG_SERIAL)
    set_tests_properties(${ARG_NAME} PROPERTIES RUN_SERIAL TRUE)
  endif()
  foreach(locale ${ARG_LOCALES})
    string(REGEX REPLACE "\\..*$" "" short ${locale})
    set(args)
    if(ARG_LOCALE_FILTER)
      set(args "--gtest_filter=${ARG_LOCALE_FILTER}")
    endif()
    add_test(NAME ${ARG_NAME}_${short} COMMAND ${ARG_NAME} ${args})
    set_tests_properties(${ARG_NAME}_${short} PROPERTIES
                         ENVIRONMENT "${env};LANG=${locale};LC_ALL=${locale};TOVRA_TEST_LOCALE=${locale}"
                         TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS};locale")
    if(ARG_SERIAL)
      set_tests_properties(${ARG_NAME}_${short} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
  # The zone goes last, over the home clock set above.
  foreach(zone ${ARG_ZONES})
    string(REPLACE "/" "_" short ${zone})
    set(args)
    if(ARG_ZONE_FILTER)
      set(args "--gtest_filter=${ARG_ZONE_FILTER}")
    endif()
    add_test(NAME ${ARG_NAME}_${short} COMMAND ${ARG_NAME} ${args})
    set_tests_properties(${ARG_NAME}_${short} PROPERTIES
                         ENVIRONMENT "${env};LANG=C.UTF-8;LC_ALL=C.UTF-8;TZ=${zone}"
                         TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS};zone")
    if(ARG_SERIAL)
      set_tests_properties(${ARG_NAME}_${short} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()
