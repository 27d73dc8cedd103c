# The disk numbering shared by the container library and the viewer.
if(NOT TARGET kuv_disks)
  add_library(kuv_disks STATIC ${CMAKE_CURRENT_LIST_DIR}/disks.cpp ${CMAKE_CURRENT_LIST_DIR}/disks.h)
  target_include_directories(kuv_disks PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  set_target_properties(kuv_disks PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
  target_compile_options(kuv_disks PRIVATE -Wall -Wextra -Wpedantic -Werror)
endif()
