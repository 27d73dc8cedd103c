# The telemetry, volume and orientation pieces of the playback library.
set(TOVRA_TELEMETRY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gpstrack.cpp ${CMAKE_CURRENT_LIST_DIR}/gpstrack.h
  ${CMAKE_CURRENT_LIST_DIR}/gsensortrack.cpp ${CMAKE_CURRENT_LIST_DIR}/gsensortrack.h
  ${CMAKE_CURRENT_LIST_DIR}/graphstatic.cpp ${CMAKE_CURRENT_LIST_DIR}/graphstatic.h
  ${CMAKE_CURRENT_LIST_DIR}/orientation.cpp ${CMAKE_CURRENT_LIST_DIR}/orientation.h
  ${CMAKE_CURRENT_LIST_DIR}/systemvolume.cpp ${CMAKE_CURRENT_LIST_DIR}/systemvolume.h
  ${CMAKE_CURRENT_LIST_DIR}/connectivity.cpp ${CMAKE_CURRENT_LIST_DIR}/connectivity.h
  ${CMAKE_CURRENT_LIST_DIR}/bbmapdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/bbmapdlg.h
  ${CMAKE_CURRENT_LIST_DIR}/tilefile.cpp ${CMAKE_CURRENT_LIST_DIR}/tilefile.h
  ${CMAKE_CURRENT_LIST_DIR}/tilescheme.cpp ${CMAKE_CURRENT_LIST_DIR}/tilescheme.h)
pkg_check_modules(SOUND REQUIRED IMPORTED_TARGET libpulse alsa)
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets Network Sql)
set(TOVRA_TELEMETRY_LIBS PkgConfig::SOUND Qt6::WebEngineWidgets Qt6::Network Qt6::Sql)

# The map pages beside the program, with the system's Leaflet copied next to them.
set(TOVRA_LEAFLET_DIR /usr/share/javascript/leaflet)
set(TOVRA_GPS_DIR ${TOVRA_PROGRAM_DIR}/TOVRA_gps)
set(TOVRA_MAP_PAGES ${CMAKE_SOURCE_DIR}/res/TOVRA_gps/map.htm
    ${CMAKE_SOURCE_DIR}/res/TOVRA_gps/mapNotConect.htm ${CMAKE_SOURCE_DIR}/res/TOVRA_gps/mapNoGPSData.htm
    ${CMAKE_SOURCE_DIR}/res/TOVRA_gps/route.js)
add_custom_command(
  OUTPUT ${TOVRA_GPS_DIR}/map.htm ${TOVRA_GPS_DIR}/leaflet.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOVRA_GPS_DIR}/images
  COMMAND ${CMAKE_COMMAND} -E copy ${TOVRA_MAP_PAGES} ${TOVRA_GPS_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy ${TOVRA_LEAFLET_DIR}/leaflet.js ${TOVRA_LEAFLET_DIR}/leaflet.css ${TOVRA_GPS_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${TOVRA_LEAFLET_DIR}/images ${TOVRA_GPS_DIR}/images
  DEPENDS ${TOVRA_MAP_PAGES}
  COMMENT "Laying out the map pages")
add_custom_target(tovra_map_pages ALL DEPENDS ${TOVRA_GPS_DIR}/map.htm ${TOVRA_GPS_DIR}/leaflet.js)
