tovra_add_test(NAME gpstrack_test SOURCES gpstrack_test.cpp LIBS tovra_playback)
tovra_add_test(NAME gsensor_test SOURCES gsensor_test.cpp LIBS tovra_playback)
tovra_add_test(NAME orientation_test SOURCES orientation_test.cpp LIBS tovra_playback)
tovra_add_test(NAME systemvolume_test SOURCES systemvolume_test.cpp LIBS tovra_playback SERIAL)
