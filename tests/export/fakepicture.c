/* A stand-in container library for the photo tests: every entry point the viewer binds
 * exists; only the picture call does something, chosen by the recording's name:
 *   a name starting with "good"      the JPEG file named by FAKE_PICTURE_JPEG;
 *   a name starting with "oversize"  a length past the caller's buffer, nothing copied;
 *   any other name                   length 0. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))
#define PICTURE_MAX 1048576

static int g_handle = 5;

EXPORT void* KUV_Create(void)
{
    return &g_handle;
}
EXPORT void KUV_Delete(void* h)
{
    (void)h;
}

EXPORT int KUV_Make_Picture_File(void* h, const char* name, uint32_t* length, uint8_t* buffer)
{
    if (h != &g_handle)
        return 0;
    *length = 0;
    if (strncmp(name, "good", 4) == 0) {
        const char* from = getenv("FAKE_PICTURE_JPEG");
        FILE* f = from ? fopen(from, "rb") : NULL;
        if (!f)
            return 0;
        *length = (uint32_t)fread(buffer, 1, PICTURE_MAX, f);
        fclose(f);
        return 1;
    }
    if (strncmp(name, "oversize", 8) == 0) {
        *length = 3u * 1024u * 1024u;
        return 1;
    }
    return 0;
}

#define STUB(name)                                                                                 \
    EXPORT int name(void)                                                                          \
    {                                                                                              \
        return 0;                                                                                  \
    }
STUB(KUV_Open)
STUB(KUV_Close)
STUB(KUV_Read)
STUB(KUV_Write)
STUB(KUV_Check_Kuv_Device)
STUB(KUV_Get_File_Frame_Cnt)
STUB(KUV_Get_File_Index_Info)
STUB(KUV_Get_File_Cnt)
STUB(KUV_Get_File_List)
STUB(KUV_Get_File_Flag)
STUB(KUV_Find_Start_Stop)
STUB(KUV_Get_PB_Pos)
STUB(KUV_Set_Seek_Pos)
STUB(KUV_Set_Pcfolder)
STUB(KUV_PB_Init)
STUB(KUV_PB_DeInit)
STUB(KUV_PB_Start)
STUB(KUV_PB_Stop)
STUB(KUV_Read_Frame)
STUB(KUV_Make_Avi_File)
STUB(KUV_Make_Kuv_File)
STUB(KUV_Make_Play_File)
STUB(KUV_Stop_Make_Play_File)
STUB(KUV_Make_Data_File)
STUB(KUV_Set_Config_Data)
STUB(KUV_Get_Config_Data)
STUB(KUV_Get_Device_Name)
STUB(KUV_Set_Device)
