# The telemetry, volume and orientation pieces of the playback library.
set(TOVRA_TELEMETRY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gpstrack.cpp ${CMAKE_CURRENT_LIST_DIR}/gpstrack.h
  ${CMAKE_CURRENT_LIST_DIR}/gsensortrack.cpp ${CMAKE_CURRENT_LIST_DIR}/gsensortrack.h
  ${CMAKE_CURRENT_LIST_DIR}/graphstatic.cpp ${CMAKE_CURRENT_LIST_DIR}/graphstatic.h
  ${CMAKE_CURRENT_LIST_DIR}/orientation.cpp ${CMAKE_CURRENT_LIST_DIR}/orientation.h
  ${CMAKE_CURRENT_LIST_DIR}/systemvolume.cpp ${CMAKE_CURRENT_LIST_DIR}/systemvolume.h)
pkg_check_modules(SOUND REQUIRED IMPORTED_TARGET libpulse alsa)
set(TOVRA_TELEMETRY_LIBS PkgConfig::SOUND)
