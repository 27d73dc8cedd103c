// The library's frame-at-a-time playback calls, which this library does not offer: each
// answers 0. A recording is read straight from the card through the recording calls
// (kuvlib_recording.cpp), or copied whole (KUV_Make_Play_File).
#include "kuv/KUVLib.h"

extern "C" {

int KUV_Get_PB_Pos(KUV_HANDLE)
{
    return 0;
}
int KUV_Set_Seek_Pos(KUV_HANDLE, int)
{
    return 0;
}
int KUV_PB_Init(KUV_HANDLE)
{
    return 0;
}
int KUV_PB_DeInit(KUV_HANDLE)
{
    return 0;
}
int KUV_PB_Start(KUV_HANDLE, const char*)
{
    return 0;
}
int KUV_PB_Stop(KUV_HANDLE)
{
    return 0;
}
int KUV_FAT_PB_Start(KUV_HANDLE, const char*)
{
    return 0;
}
int KUV_FAT_PB_Stop(KUV_HANDLE)
{
    return 0;
}
int KUV_Read_Frame(KUV_HANDLE, uint8_t*, uint32_t)
{
    return 0;
}

} // extern "C"
