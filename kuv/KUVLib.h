/*
 * KUVLib: the container library of the camera's memory card.
 *
 * A narrow C interface, free of Qt, so that the viewer can load it with dlopen and the
 * tests can link it statically. Every call takes the handle made by KUV_Create first (the
 * recording calls: the recording handle made by KUV_Open_Recording).
 * Every call answers 0 when it cannot do what it is asked (no card, unknown name, a name
 * that is not a plain file name, a damaged entry, an unsupported call).
 *
 * Text is UTF-8. A recording's name lives in a 40-byte zero-filled slot (at most 39
 * bytes and a terminating NUL). Every call that builds a path from a name refuses a name
 * that is not a plain file name ('/' or '\\', "." or "..", a control character, empty, or
 * longer than 39 bytes): it answers 0 and writes nothing. The card and container formats
 * are described in kuv/FORMAT.md.
 *
 * Threads: any call may come from any thread, and calls on one handle may overlap. The
 * handle's chosen card and output folder are guarded by a lock held only to read or swap
 * them; every call works on the card as it was when the call began, so copies (the make
 * calls) run side by side with each other and with the catalogue calls, each writing its
 * own temporary file. Swapping the card (KUV_Open, KUV_Close, KUV_Set_Device,
 * KUV_Get_File_Flag, KUV_Format) and setting the folder are serialised.
 * KUV_Stop_Make_Play_File stops only the KUV_Make_Play_File calls running when it is
 * called. KUV_Delete must not overlap any other call on its handle. Handles share nothing:
 * several handles on one card, each with its own folder, work side by side.
 *
 * Files: the library holds no file of the card between calls (the card can be unmounted
 * while its lists are shown); a call that finds the card gone answers 0. A store or
 * "menu.cfg" that is not a regular file is refused without waiting on it. Every file
 * written goes through a new temporary file and a rename; nothing found in a folder, a
 * symlink included, is written through.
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

/* The store file at the root of a card: a folder holding it is a card. */
#define KUV_STORE_FILE "KUVSTORE.DAT"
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

/* Opens the card folder at path directly (a mounted card or a folder copy of one), or a
 * single-recording container file (.kuv). 1 when it holds a readable store; otherwise 0
 * and the previous choice stays. */
KUV_API int KUV_Open(KUV_HANDLE h, const char* path);
/* Forgets the card; 1 when one was chosen. */
KUV_API int KUV_Close(KUV_HANDLE h);
/* Chooses for `to` the card `from` has chosen, as `from` read it (its index is not read
 * again); 1 when `from` has a card, otherwise 0 and `to`'s choice stays. */
KUV_API int KUV_Share_Card(KUV_HANDLE to, KUV_HANDLE from);
/* Raw access to the card's store file in 512-byte sectors (at most 65536 a call);
 * answers the sectors moved. A read stops at the end of the store; a write must lie
 * wholly inside it (the store never grows) and is seen by the lists after the next
 * KUV_Get_File_Flag. */
KUV_API int KUV_Read(KUV_HANDLE h, uint32_t sector, uint32_t count, uint8_t* buffer);
KUV_API int KUV_Write(KUV_HANDLE h, uint32_t sector, uint32_t count, const uint8_t* buffer);
/* Empties the card's store: every recording is forgotten, the store keeps its layout
 * (optional entry point). */
KUV_API int KUV_Format(KUV_HANDLE h);
/* 1 when the chosen card holds a store this library reads. */
KUV_API int KUV_Check_Kuv_Device(KUV_HANDLE h);
/* The store's format version (1), 0 without a card (optional entry point). */
KUV_API int KUV_Check_Version(KUV_HANDLE h);

/* Number of video frames of a recording (front channel); 0 for a photo. */
KUV_API int KUV_Get_File_Frame_Cnt(KUV_HANDLE h, const char* name);
/* Start time (seconds since 1970, local clock of the camera) and length in ms. */
KUV_API int KUV_Get_File_Index_Info(KUV_HANDLE h, const char* name, uint32_t* startTime,
                                    uint32_t* durationMs);
/* Number of recordings of a type: 0 continuous, 1 event, 2 parking, 3 photo. */
KUV_API int KUV_Get_File_Cnt(KUV_HANDLE h, uint8_t type);
/* Writes at most count entries of a type into names (count slots of 40 bytes, each
 * zero-filled after its name), values1 and values2 (either may be null); answers how many
 * it wrote. Entries come in start-time order. values1: the recording's length in ms, or a
 * photo's JPEG size in bytes. values2: bits 0-1 the number of video channels, bit 2 sound,
 * bit 3 GPS track, bit 4 G-sensor track. */
KUV_API int KUV_Get_File_List(KUV_HANDLE h, uint8_t type, int count, char* names, int32_t* values1,
                              int32_t* values2);
/* Reads the card's index afresh (the lists and counts that follow use it) and answers 1,
 * with: loop 1 for a store of fixed-size slots reused oldest first, full 1 when every
 * index entry is in use, damaged 1 when an entry failed its checks; info receives the
 * number of index entries (slots) as a uint32_t. Any pointer may be null. */
KUV_API int KUV_Get_File_Flag(KUV_HANDLE h, uint8_t* loop, uint8_t* full, uint8_t* damaged,
                              void* info);
/* The chosen card as it was last read (no read of the card's index): *damaged receives the
 * number of index entries in use that failed their checks and are left out of the lists,
 * *present 1 when the store is still the file that was read and 0 when it is gone or was
 * replaced since; answers 1 when a card is chosen. Either pointer may be null (optional
 * entry point). */
KUV_API int KUV_Get_Card_Condition(KUV_HANDLE h, uint32_t* damaged, uint8_t* present);
/* First and last start time of the recordings of a type. */
KUV_API int KUV_Find_Start_Stop(KUV_HANDLE h, uint8_t type, uint32_t* first, uint32_t* last);

/* The camera's own playback calls are not supported by this library: these answer 0 (the
 * recording calls below play a recording straight from the card). */
KUV_API int KUV_Get_PB_Pos(KUV_HANDLE h);
KUV_API int KUV_Set_Seek_Pos(KUV_HANDLE h, int position);
KUV_API int KUV_PB_Init(KUV_HANDLE h);
KUV_API int KUV_PB_DeInit(KUV_HANDLE h);
KUV_API int KUV_PB_Start(KUV_HANDLE h, const char* name);
KUV_API int KUV_PB_Stop(KUV_HANDLE h);
KUV_API int KUV_FAT_PB_Start(KUV_HANDLE h, const char* name); /* optional */
KUV_API int KUV_FAT_PB_Stop(KUV_HANDLE h);                    /* optional */
KUV_API int KUV_Read_Frame(KUV_HANDLE h, uint8_t* buffer, uint32_t size);

/* The folder (ending in '/'; one is added when missing) that the make calls write into. */
KUV_API int KUV_Set_Pcfolder(KUV_HANDLE h, const char* folder);
/* Writes the recording's AVI copy at folder + name (front video, rear video, sound; the
 * streams copied as stored) and then fills both 16384-byte buffers with its G-sensor and
 * GPS data (zero where the recording has none); answers 1. The copy is written under a
 * temporary name and renamed when complete. A damaged recording, a stop or a folder that
 * cannot be written answers 0 with no file and the buffers untouched. */
KUV_API int KUV_Make_Play_File(KUV_HANDLE h, const char* name, uint8_t* gsensor, uint8_t* gps);
/* Makes the KUV_Make_Play_File calls running at this moment return soon with 0, leaving
 * no file; answers 1 when one was running. A later KUV_Make_Play_File is not affected. */
KUV_API int KUV_Stop_Make_Play_File(KUV_HANDLE h);
/* Writes the recording as an AVI file into the folder. */
KUV_API int KUV_Make_Avi_File(KUV_HANDLE h, const char* name);
/* Writes the recording as a single-recording container file into the folder, named after
 * the recording without its extension plus ".kuv". */
KUV_API int KUV_Make_Kuv_File(KUV_HANDLE h, const char* name);
/* Writes the recording's telemetry as text files into the folder: name without its
 * extension plus ".nmea" (one sentence a line) and ".csv" (x,y,z lines); 1 when one was
 * written. */
KUV_API int KUV_Make_Data_File(KUV_HANDLE h, const char* name);
/* Copies a photo's JPEG bytes into buffer (never more than KUV_PICTURE_MAX) and sets
 * *length; a larger photo answers length 0, bytes that are not a whole JPEG answer 0. */
KUV_API int KUV_Make_Picture_File(KUV_HANDLE h, const char* name, uint32_t* length,
                                  uint8_t* buffer);

/* Playing a recording straight from the card, without a copy.
 *
 * KUV_Open_Recording reads a recording's index entry, header, stream records, packet table
 * and telemetry once, with the checks a copy makes (a recording that KUV_Make_Play_File
 * refuses is refused here too), and hands out a recording handle; photos are refused. The
 * calls below take that recording handle first. The recording handle holds no file of the
 * card between calls: each KUV_Read_Recording_Packet opens the card's store, reads one
 * packet, checks its CRC and closes the store again, so the card can be unmounted while
 * nothing is being read. The handle keeps the card as it was when it was opened; it stays
 * valid when its KUV_HANDLE chooses another card or is deleted.
 *
 * Threads: once opened, the recording handle's calls may come from any thread and may
 * overlap (several streams read their packets side by side); KUV_Close_Recording must not
 * overlap any other call on its recording handle. */
typedef void* KUV_RECORDING;

/* Stream kinds and codecs of KUV_STREAM_INFO. */
#define KUV_STREAM_VIDEO 1
#define KUV_STREAM_SOUND 2
#define KUV_CODEC_H264 1 /* Annex B byte stream, one access unit a packet */
#define KUV_CODEC_AAC 2  /* raw AAC frames, set up by an AudioSpecificConfig (ADTS without one) */
#define KUV_CODEC_PCM 3  /* 16-bit little-endian samples, channels interleaved */
/* The most set-up bytes a stream may have. */
#define KUV_SETUP_MAX 65536

typedef struct KUV_STREAM_INFO {
    uint32_t kind;          /* KUV_STREAM_VIDEO or KUV_STREAM_SOUND */
    uint32_t codec;         /* KUV_CODEC_... */
    uint32_t channel;       /* video: 0 front, 1 rear; sound: 0 */
    uint32_t width, height; /* video */
    uint32_t sampleRate;    /* sound, samples a second */
    uint32_t audioChannels; /* sound */
    uint32_t timeBaseNum;   /* the packets' times count ticks of timeBaseNum/timeBaseDen s */
    uint32_t timeBaseDen;
    uint32_t setupSize; /* bytes of codec set-up (H.264: byte stream; AAC: AudioSpecificConfig) */
} KUV_STREAM_INFO;

typedef struct KUV_PACKET_INFO {
    int64_t pts;       /* presentation time in its stream's ticks; the first picture at 0 */
    int64_t dts;       /* decode time; may be negative for pictures decoded ahead */
    uint32_t duration; /* in ticks; 0 when unknown */
    uint32_t size;     /* bytes */
    uint32_t stream;   /* index into the streams */
    uint32_t flags;    /* bit 0: key frame */
} KUV_PACKET_INFO;

/* Opens the recording of a name on the chosen card for reading; 0 for a name that is not a
 * plain file name, without a card, for an unknown, damaged or unplayable recording, or a
 * photo. */
KUV_API KUV_RECORDING KUV_Open_Recording(KUV_HANDLE h, const char* name);
/* Ends a recording handle. */
KUV_API void KUV_Close_Recording(KUV_RECORDING r);
/* The number of streams and packets and the length in ms (the index entry's); 1. Any
 * pointer may be null. */
KUV_API int KUV_Get_Recording_Info(KUV_RECORDING r, uint32_t* streams, uint32_t* packets,
                                   uint32_t* durationMs);
/* Fills info for stream index (in stored order) and, when setup is not null, copies its
 * set-up bytes there (capacity bytes at most; 0 is answered and nothing copied when they do
 * not fit). */
KUV_API int KUV_Get_Recording_Stream(KUV_RECORDING r, uint32_t index, KUV_STREAM_INFO* info,
                                     uint8_t* setup, uint32_t capacity);
/* Writes the records of packets first .. first+count-1 (decode order, streams interleaved
 * by time) into out; answers how many it wrote (fewer at the end of the table). */
KUV_API int KUV_Get_Recording_Packets(KUV_RECORDING r, uint32_t first, uint32_t count,
                                      KUV_PACKET_INFO* out);
/* Reads packet index's bytes from the card into buffer (capacity bytes at least the
 * packet's size); 1 when they were read whole and passed their CRC. 0 when the card or its
 * store is gone or was replaced, the store was cut short, the bytes are damaged, or the
 * buffer is too small. */
KUV_API int KUV_Read_Recording_Packet(KUV_RECORDING r, uint32_t index, uint8_t* buffer,
                                      uint32_t capacity);
/* Fills both 16384-byte buffers exactly as KUV_Make_Play_File does (either may be null). */
KUV_API int KUV_Get_Recording_Telemetry(KUV_RECORDING r, uint8_t* gsensor, uint8_t* gps);

/* The camera's settings block ("menu.cfg", at most 4096 bytes): Get answers the bytes
 * read, Set replaces the file with size bytes and answers 1. */
KUV_API int KUV_Set_Config_Data(KUV_HANDLE h, const uint8_t* data, uint32_t size);
KUV_API int KUV_Get_Config_Data(KUV_HANDLE h, uint8_t* data, uint32_t size);
/* The card's model name, NUL-terminated in at most size bytes. */
KUV_API int KUV_Get_Device_Name(KUV_HANDLE h, char* name, uint32_t size);
/* Chooses the card by physical disk number. A byte '0' (0x30) resets the choice (no
 * card) and answers 1; any other byte is a disk number, counted as the viewer counts disks
 * (the disk holding "/" is 0, so 0 is never a card): the first file system mounted from
 * that disk that holds a store becomes the card and 1 is answered, or 0 when none does.
 * Disk number 48 cannot be chosen, its byte being the reset. */
KUV_API int KUV_Set_Device(KUV_HANDLE h, uint8_t* device);

#ifdef __cplusplus
}
#endif

#endif
