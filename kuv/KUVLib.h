/*
 * KUVLib: the container library of the camera's memory card.
 *
 * A narrow C interface, free of Qt, so that the viewer can load it with dlopen and the
 * tests can link it statically. Every call takes the handle made by KUV_Create first.
 * Every call answers 0 when it cannot do what it is asked (no card, unknown name, a name
 * that is not a plain file name, a damaged entry, an unsupported call).
 *
 * Text is UTF-8. A recording's name lives in a 40-byte zero-filled slot (at most 39
 * bytes and a terminating NUL).
 */
#ifndef KUVLIB_H
#define KUVLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KUV_API __attribute__((visibility("default")))
#else
#define KUV_API
#endif

typedef void* KUV_HANDLE;

/* Size of one name slot of KUV_Get_File_List. */
#define KUV_NAME_SLOT 40
/* Size of each of the two telemetry buffers of KUV_Make_Play_File. */
#define KUV_TELEMETRY_BUFFER 16384
/* The most bytes KUV_Make_Picture_File ever writes into its caller's buffer. */
#define KUV_PICTURE_MAX 1048576

/* Makes a handle with no card chosen; 0 when out of memory. */
KUV_API KUV_HANDLE KUV_Create(void);
/* Ends a handle: stops its work and frees it. */
KUV_API void KUV_Delete(KUV_HANDLE h);

/* Opens the card folder at path directly (a mounted card or a folder copy of one). */
KUV_API int KUV_Open(KUV_HANDLE h, const char* path);
/* Forgets the card. */
KUV_API int KUV_Close(KUV_HANDLE h);
/* Raw access to the card's store in 512-byte sectors; answers the sectors moved. */
KUV_API int KUV_Read(KUV_HANDLE h, uint32_t sector, uint32_t count, uint8_t* buffer);
KUV_API int KUV_Write(KUV_HANDLE h, uint32_t sector, uint32_t count, const uint8_t* buffer);
/* Empties the card's store (optional entry point). */
KUV_API int KUV_Format(KUV_HANDLE h);
/* 1 when the chosen card holds a store this library reads. */
KUV_API int KUV_Check_Kuv_Device(KUV_HANDLE h);
/* The store's format version, 0 without a card (optional entry point). */
KUV_API int KUV_Check_Version(KUV_HANDLE h);

/* Number of video frames of a recording (front channel). */
KUV_API int KUV_Get_File_Frame_Cnt(KUV_HANDLE h, const char* name);
/* Start time (seconds since 1970, local clock of the camera) and length in ms. */
KUV_API int KUV_Get_File_Index_Info(KUV_HANDLE h, const char* name, uint32_t* startTime,
                                    uint32_t* durationMs);
/* Number of recordings of a type: 0 continuous, 1 event, 2 parking, 3 photo. */
KUV_API int KUV_Get_File_Cnt(KUV_HANDLE h, uint8_t type);
/* Writes at most count entries of a type into names (count slots of 40 bytes), values1
 * and values2; answers how many it wrote. */
KUV_API int KUV_Get_File_List(KUV_HANDLE h, uint8_t type, int count, char* names, int32_t* values1,
                              int32_t* values2);
/* Flags of the store: loop recording on, store full, card damaged; info receives the
 * number of slots as a uint32_t when not null. */
KUV_API int KUV_Get_File_Flag(KUV_HANDLE h, uint8_t* loop, uint8_t* full, uint8_t* damaged,
                              void* info);
/* First and last start time of the recordings of a type. */
KUV_API int KUV_Find_Start_Stop(KUV_HANDLE h, uint8_t type, uint32_t* first, uint32_t* last);

/* Playback straight from the card is not supported by this library: these answer 0. */
KUV_API int KUV_Get_PB_Pos(KUV_HANDLE h);
KUV_API int KUV_Set_Seek_Pos(KUV_HANDLE h, int position);
KUV_API int KUV_PB_Init(KUV_HANDLE h);
KUV_API int KUV_PB_DeInit(KUV_HANDLE h);
KUV_API int KUV_PB_Start(KUV_HANDLE h, const char* name);
KUV_API int KUV_PB_Stop(KUV_HANDLE h);
KUV_API int KUV_FAT_PB_Start(KUV_HANDLE h, const char* name); /* optional */
KUV_API int KUV_FAT_PB_Stop(KUV_HANDLE h);                    /* optional */
KUV_API int KUV_Read_Frame(KUV_HANDLE h, uint8_t* buffer, uint32_t size);

/* The folder (ending in '/') that the make calls write into. */
KUV_API int KUV_Set_Pcfolder(KUV_HANDLE h, const char* folder);
/* Writes the recording's AVI copy at folder + name and fills both 16384-byte buffers with
 * its G-sensor and GPS data (zero where the recording has none). The copy is written under
 * a temporary name and renamed when complete. */
KUV_API int KUV_Make_Play_File(KUV_HANDLE h, const char* name, uint8_t* gsensor, uint8_t* gps);
/* Makes the KUV_Make_Play_File running at this moment return soon, leaving no file. */
KUV_API int KUV_Stop_Make_Play_File(KUV_HANDLE h);
/* Writes the recording as an AVI file into the folder. */
KUV_API int KUV_Make_Avi_File(KUV_HANDLE h, const char* name);
/* Writes the recording as a single-recording container file into the folder. */
KUV_API int KUV_Make_Kuv_File(KUV_HANDLE h, const char* name);
/* Writes the recording's telemetry as text files into the folder. */
KUV_API int KUV_Make_Data_File(KUV_HANDLE h, const char* name);
/* Copies a photo's JPEG bytes into buffer (never more than KUV_PICTURE_MAX) and sets
 * *length; a larger photo answers length 0. */
KUV_API int KUV_Make_Picture_File(KUV_HANDLE h, const char* name, uint32_t* length,
                                  uint8_t* buffer);

/* The camera's settings block ("menu.cfg"): read or write up to size bytes. */
KUV_API int KUV_Set_Config_Data(KUV_HANDLE h, const uint8_t* data, uint32_t size);
KUV_API int KUV_Get_Config_Data(KUV_HANDLE h, uint8_t* data, uint32_t size);
/* The card's model name, NUL-terminated in at most size bytes. */
KUV_API int KUV_Get_Device_Name(KUV_HANDLE h, char* name, uint32_t size);
/* Chooses the card by physical disk number. A byte '0' (0x30) first resets the choice;
 * then the disk number selects the card mounted from that disk. */
KUV_API int KUV_Set_Device(KUV_HANDLE h, uint8_t* device);

#ifdef __cplusplus
}
#endif

#endif
