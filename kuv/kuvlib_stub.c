/* Until the card reader lands, the library answers every call with 0 ("no card"). */
#include "KUVLib.h"

#include <stdlib.h>

/* Hands out 16 zeroed bytes as the handle, or null when memory runs out. The functions below do
   not read them; the block only gives KUV_Delete something to free. */
KUV_HANDLE KUV_Create(void)
{
    return calloc(1, 16);
}
/* Takes a handle from KUV_Create once; free makes a null handle harmless. */
void KUV_Delete(KUV_HANDLE h)
{
    free(h);
}
/* Keeps nothing of the path, so no later call depends on an open having come first. The (void)
   casts here and below mark parameters as deliberately unused. */
int KUV_Open(KUV_HANDLE h, const char* p)
{
    (void)h;
    (void)p;
    return 0;
}
/* Does not free the handle; that is left to KUV_Delete. */
int KUV_Close(KUV_HANDLE h)
{
    (void)h;
    return 0;
}
/* Leaves the buffer untouched, so after the 0 it holds whatever the caller had in it. */
int KUV_Read(KUV_HANDLE h, uint32_t s, uint32_t c, uint8_t* b)
{
    (void)h;
    (void)s;
    (void)c;
    (void)b;
    return 0;
}
int KUV_Write(KUV_HANDLE h, uint32_t s, uint32_t c, const uint8_t* b)
{
    (void)h;
    (void)s;
    (void)c;
    (void)b;
    return 0;
}
int KUV_Format(KUV_HANDLE h)
{
    (void)h;
    return 0;
}
int KUV_Check_Kuv_Device(KUV_HANDLE h)
{
    (void)h;
    return 0;
}
int KUV_Check_Version(KUV_HANDLE h)
{
    (void)h;
    return 0;
}
int KUV_Get_File_Frame_Cnt(KUV_HANDLE h, const char* n)
{
    (void)h;
    (void)n;
    return 0;
}
/* Neither output is written; a caller has to set its own starting values. */
int KUV_Get_File_Index_Info(KUV_HANDLE h, const char* n, uint32_t* a, uint32_t* b)
{
    (void)h;
    (void)n;
    (void)a;
    (void)b;
    return 0;
}
int KUV_Get_File_Cnt(KUV_HANDLE h, uint8_t t)
{
    (void)h;
    (void)t;
    return 0;
}
/* The name and number arrays stay as they were, which agrees with the count of 0 from
   KUV_Get_File_Cnt. */
int KUV_Get_File_List(KUV_HANDLE h, uint8_t t, int c, char* n, int32_t* a, int32_t* b)
{
    (void)h;
    (void)t;
    (void)c;
    (void)n;
    (void)a;
    (void)b;
    return 0;
}
int KUV_Get_File_Flag(KUV_HANDLE h, uint8_t* a, uint8_t* b, uint8_t* c, void* d)
{
    (void)h;
    (void)a;
    (void)b;
    (void)c;
    (void)d;
    return 0;
}
/* As with the index info, a and b are not set. */
int KUV_Find_Start_Stop(KUV_HANDLE h, uint8_t t, uint32_t* a, uint32_t* b)
{
    (void)h;
    (void)t;
    (void)a;
    (void)b;
    return 0;
}
/* This and the playback calls down to KUV_Read_Frame are also defined in kuv/kuvlib_playback.cpp
   under the same C names, so a binary can link only one of the two files. */
int KUV_Get_PB_Pos(KUV_HANDLE h)
{
    (void)h;
    return 0;
}
int KUV_Set_Seek_Pos(KUV_HANDLE h, int p)
{
    (void)h;
    (void)p;
    return 0;
}
int KUV_PB_Init(KUV_HANDLE h)
{
    (void)h;
    return 0;
}
int KUV_PB_DeInit(KUV_HANDLE h)
{
    (void)h;
    return 0;
}
int KUV_PB_Start(KUV_HANDLE h, const char* n)
{
    (void)h;
    (void)n;
    return 0;
}
int KUV_PB_Stop(KUV_HANDLE h)
{
    (void)h;
    return 0;
}
int KUV_FAT_PB_Start(KUV_HANDLE h, const char* n)
{
    (void)h;
    (void)n;
    return 0;
}
int KUV_FAT_PB_Stop(KUV_HANDLE h)
{
    (void)h;
    return 0;
}
int KUV_Read_Frame(KUV_HANDLE h, uint8_t* b, uint32_t s)
{
    (void)h;
    (void)b;
    (void)s;
    return 0;
}
int KUV_Set_Pcfolder(KUV_HANDLE h, const char* f)
{
    (void)h;
    (void)f;
    return 0;
}
/* Both g and p are left unfilled, not zeroed. */
int KUV_Make_Play_File(KUV_HANDLE h, const char* n, uint8_t* g, uint8_t* p)
{
    (void)h;
    (void)n;
    (void)g;
    (void)p;
    return 0;
}
int KUV_Stop_Make_Play_File(KUV_HANDLE h)
{
    (void)h;
    return 0;
}
int KUV_Make_Avi_File(KUV_HANDLE h, const char* n)
{
    (void)h;
    (void)n;
    return 0;
}
int KUV_Make_Kuv_File(KUV_HANDLE h, const char* n)
{
    (void)h;
    (void)n;
    return 0;
}
int KUV_Make_Data_File(KUV_HANDLE h, const char* n)
{
    (void)h;
    (void)n;
    return 0;
}
/* Since l is not written, it must not be taken as a picture length after the 0. */
int KUV_Make_Picture_File(KUV_HANDLE h, const char* n, uint32_t* l, uint8_t* b)
{
    (void)h;
    (void)n;
    (void)l;
    (void)b;
    return 0;
}
int KUV_Set_Config_Data(KUV_HANDLE h, const uint8_t* d, uint32_t s)
{
    (void)h;
    (void)d;
    (void)s;
    return 0;
}
int KUV_Get_Config_Data(KUV_HANDLE h, uint8_t* d, uint32_t s)
{
    (void)h;
    (void)d;
    (void)s;
    return 0;
}
/* Not even a terminating NUL is stored in n. */
int KUV_Get_Device_Name(KUV_HANDLE h, char* n, uint32_t s)
{
    (void)h;
    (void)n;
    (void)s;
    return 0;
}
int KUV_Set_Device(KUV_HANDLE h, uint8_t* d)
{
    (void)h;
    (void)d;
    return 0;
}
