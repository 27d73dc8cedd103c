# Sources of the skinned list control (CSkinListCtrl, its header and scroll bar), kept in
# their own list so the list control can grow without touching the catalogue's file list.
set(TOVRA_SKINLIST_SOURCES
  skinlistctrl.cpp skinlistctrl.h
  skinheaderctrl.cpp skinheaderctrl.h
  verticalscrollbar.cpp verticalscrollbar.h)
