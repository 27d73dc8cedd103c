/* Small stand-ins for the container library, built in several shapes to drive the
 * viewer's binding: complete, without the optional calls, missing a required call, and
 * one whose create answers 0. Every call appends its name to a log the test reads. */
#include "kuv/KUVLib.h"

#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static char g_log[4096];
/* Only its address matters: that is the handle KUV_Create gives out, and the calls compare against
   it to tell whether the binding passed the right one. */
static int g_handle = 7;

/* Exported even where the build hides symbols by default, so the test can look it up. The pointer
   leads into the live buffer, so later calls change what it shows. */
__attribute__((visibility("default"))) const char* FakeKuv_Log(void)
{
    return g_log;
}
__attribute__((visibility("default"))) void FakeKuv_ClearLog(void)
{
    /* Ending the string at its first byte is enough, as Log appends at the terminator. */
    g_log[0] = 0;
}

/* Each entry ends in ";", so the order of calls can be compared as one text, such as
   "Create;Open;Close;". The result is 1 so that the call can stand inside an expression. */
static int Log(const char* name)
{
    strncat(g_log, name, sizeof g_log - strlen(g_log) - 2);
    strncat(g_log, ";", sizeof g_log - strlen(g_log) - 1);
    return 1;
}

#ifdef FAKE_NULL_CREATE
KUV_HANDLE KUV_Create(void)
{
    Log("Create");
    return 0;
}
#else
KUV_HANDLE KUV_Create(void)
{
    Log("Create");
    return &g_handle;
}
#endif
void KUV_Delete(KUV_HANDLE h)
{
    /* A wrong handle is logged rather than ignored. Nothing is freed, because the handle is a
       static variable. */
    Log(h == &g_handle ? "Delete" : "Delete(bad)");
}

/* Logs and answers 1 for the right handle, and answers 0 without an entry for another. Log(name) *
   0 + 1 only serves to make the logging part of the expression. The macro holds the return, so
   nothing placed after it would run. */
#define ANSWER(name) return (h == &g_handle ? Log(name) * 0 + 1 : 0)

int KUV_Open(KUV_HANDLE h, const char* p)
{
    (void)p;
    ANSWER("Open");
}
int KUV_Close(KUV_HANDLE h)
{
    ANSWER("Close");
}
int KUV_Read(KUV_HANDLE h, uint32_t s, uint32_t c, uint8_t* b)
{
    (void)s;
    (void)c;
    (void)b;
    ANSWER("Read");
}
int KUV_Write(KUV_HANDLE h, uint32_t s, uint32_t c, const uint8_t* b)
{
    (void)s;
    (void)c;
    (void)b;
    ANSWER("Write");
}
int KUV_Check_Kuv_Device(KUV_HANDLE h)
{
    ANSWER("Check_Kuv_Device");
}
int KUV_Get_File_Frame_Cnt(KUV_HANDLE h, const char* n)
{
    (void)n;
    ANSWER("Get_File_Frame_Cnt");
}
int KUV_Get_File_Index_Info(KUV_HANDLE h, const char* n, uint32_t* a, uint32_t* b)
{
    (void)n;
    (void)a;
    (void)b;
    ANSWER("Get_File_Index_Info");
}
int KUV_Get_File_Cnt(KUV_HANDLE h, uint8_t t)
{
    char name[32];
    /* The type goes into the log and into the answer, so a test sees that it arrived: type 2 logs
       "Get_File_Cnt(2)" and gives 12. Unlike with ANSWER, a wrong handle is logged too. */
    snprintf(name, sizeof name, "Get_File_Cnt(%u)", t);
    Log(name);
    return h == &g_handle ? 10 + t : 0;
}
int KUV_Get_File_List(KUV_HANDLE h, uint8_t t, int c, char* n, int32_t* a, int32_t* b)
{
    (void)t;
    (void)a;
    (void)b;
    Log("Get_File_List");
    if (h != &g_handle || c < 1)
        return 0;
    /* One name whatever the type or the count, 22 bytes with its terminator. The two number arrays
       stay untouched. */
    strcpy(n, "20161231_153000_N.avi");
    return 1;
}
int KUV_Get_File_Flag(KUV_HANDLE h, uint8_t* a, uint8_t* b, uint8_t* c, void* d)
{
    (void)a;
    (void)b;
    (void)c;
    (void)d;
    ANSWER("Get_File_Flag");
}
int KUV_Find_Start_Stop(KUV_HANDLE h, uint8_t t, uint32_t* a, uint32_t* b)
{
    (void)t;
    (void)a;
    (void)b;
    ANSWER("Find_Start_Stop");
}
int KUV_Get_PB_Pos(KUV_HANDLE h)
{
    ANSWER("Get_PB_Pos");
}
int KUV_Set_Seek_Pos(KUV_HANDLE h, int p)
{
    (void)p;
    ANSWER("Set_Seek_Pos");
}
int KUV_PB_Init(KUV_HANDLE h)
{
    ANSWER("PB_Init");
}
int KUV_PB_DeInit(KUV_HANDLE h)
{
    ANSWER("PB_DeInit");
}
int KUV_PB_Start(KUV_HANDLE h, const char* n)
{
    (void)n;
    ANSWER("PB_Start");
}
int KUV_PB_Stop(KUV_HANDLE h)
{
    ANSWER("PB_Stop");
}
int KUV_Read_Frame(KUV_HANDLE h, uint8_t* b, uint32_t s)
{
    (void)b;
    (void)s;
    ANSWER("Read_Frame");
}
int KUV_Make_Avi_File(KUV_HANDLE h, const char* n)
{
    (void)n;
    ANSWER("Make_Avi_File");
}
int KUV_Make_Kuv_File(KUV_HANDLE h, const char* n)
{
    (void)n;
    ANSWER("Make_Kuv_File");
}
#if defined(FAKE_SLOW)
/* A copy that takes a while: written after about 300 ms into the folder last set, unless a
 * stop came in meanwhile. The buffers get a mark. */
#include <pthread.h>
static char g_folder[1024];
static pthread_mutex_t g_folderLock = PTHREAD_MUTEX_INITIALIZER;
/* A count rather than a flag: a copy compares it with the value at its own start, so an earlier
   stop doesn't end a later copy and nothing has to be reset. */
static atomic_int g_stops;
int KUV_Set_Pcfolder(KUV_HANDLE h, const char* f)
{
    (void)h;
    pthread_mutex_lock(&g_folderLock);
    snprintf(g_folder, sizeof g_folder, "%s", f);
    pthread_mutex_unlock(&g_folderLock);
    return 1;
}
int KUV_Make_Play_File(KUV_HANDLE h, const char* n, uint8_t* g, uint8_t* p)
{
    (void)h;
    char path[2048];
    pthread_mutex_lock(&g_folderLock);
    /* Folder and name are joined without a separator, so the folder must come with its closing
       slash. The path is fixed here, and a folder set during the wait affects only the next copy. */
    snprintf(path, sizeof path, "%s%s", g_folder, n);
    pthread_mutex_unlock(&g_folderLock);
    const int stops = atomic_load(&g_stops);
    /* 30 steps of 10 ms, so a stop is noticed within about one step. The file is opened only after
       the loop, so a stopped copy leaves none. */
    for (int i = 0; i < 30; ++i) {
        struct timespec t = {0, 10 * 1000 * 1000};
        nanosleep(&t, NULL);
        if (atomic_load(&g_stops) != stops)
            return 0;
    }
    FILE* f = fopen(path, "wb");
    if (!f)
        return 0;
    fputs("copy", f);
    fclose(f);
    g[0] = 'G';
    p[0] = 'P';
    return 1;
}
int KUV_Stop_Make_Play_File(KUV_HANDLE h)
{
    (void)h;
    /* Returns at once, without waiting for the copy to notice. */
    atomic_fetch_add(&g_stops, 1);
    return 1;
}
#else
int KUV_Set_Pcfolder(KUV_HANDLE h, const char* f)
{
    (void)f;
    ANSWER("Set_Pcfolder");
}
#ifndef FAKE_MISSING_REQUIRED
/* Left out of one shape, so that looking up this required call fails there. */
int KUV_Make_Play_File(KUV_HANDLE h, const char* n, uint8_t* g, uint8_t* p)
{
    (void)n;
    (void)g;
    (void)p;
    ANSWER("Make_Play_File");
}
#endif
int KUV_Stop_Make_Play_File(KUV_HANDLE h)
{
    ANSWER("Stop_Make_Play_File");
}
#endif
int KUV_Make_Data_File(KUV_HANDLE h, const char* n)
{
    (void)n;
    ANSWER("Make_Data_File");
}
int KUV_Set_Config_Data(KUV_HANDLE h, const uint8_t* d, uint32_t s)
{
    (void)d;
    (void)s;
    ANSWER("Set_Config_Data");
}
int KUV_Get_Config_Data(KUV_HANDLE h, uint8_t* d, uint32_t s)
{
    (void)d;
    (void)s;
    ANSWER("Get_Config_Data");
}
int KUV_Get_Device_Name(KUV_HANDLE h, char* n, uint32_t s)
{
    (void)n;
    (void)s;
    ANSWER("Get_Device_Name");
}
int KUV_Set_Device(KUV_HANDLE h, uint8_t* d)
{
    char name[32];
    /* Logs the byte d points to, or 0 for a null pointer, before the handle is checked. */
    snprintf(name, sizeof name, "Set_Device(%u)", d ? *d : 0u);
    Log(name);
    return h == &g_handle;
}
int KUV_Make_Picture_File(KUV_HANDLE h, const char* n, uint32_t* l, uint8_t* b)
{
    (void)n;
    (void)l;
    (void)b;
    ANSWER("Make_Picture_File");
}
#ifndef FAKE_NO_OPTIONAL
/* This call and the next three are the optional ones, absent from the shape built with
   FAKE_NO_OPTIONAL. */
int KUV_Format(KUV_HANDLE h)
{
    ANSWER("Format");
}
int KUV_Check_Version(KUV_HANDLE h)
{
    ANSWER("Check_Version");
}
int KUV_FAT_PB_Start(KUV_HANDLE h, const char* n)
{
    (void)n;
    ANSWER("FAT_PB_Start");
}
int KUV_FAT_PB_Stop(KUV_HANDLE h)
{
    ANSWER("FAT_PB_Stop");
}
#endif
