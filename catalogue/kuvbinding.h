// The one object through which the viewer calls the container library libKUVLib.so.
// It is loaded at start from the program folder, then from the installed program's private
// library folder, then from the default search path, and unloaded at the end. Without the
// library every call does nothing and answers 0.
//
// Thread use: Load and Unload on the UI thread only. The calls may come from the UI
// thread and from the preparation or conversion workers at once; the library says which
// of its calls it serialises.
#pragma once

#include "kuv/KUVLib.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tovra
{

// The catalogue calls of the container library (the binding implements them; unit tests
// of the catalogue give a fake).
class CatalogueReader
{
public:
    virtual ~CatalogueReader() = default;
    virtual int Get_File_Flag(uint8_t* a, uint8_t* b, uint8_t* c, void* d) = 0;
    virtual int Get_File_Cnt(uint8_t type) = 0;
    virtual int Get_File_List(uint8_t type, int count, char* names, int32_t* v1, int32_t* v2) = 0;
};

class KuvBinding : public CatalogueReader
{
public:
    KuvBinding() = default;
    ~KuvBinding() override;
    KuvBinding(const KuvBinding&) = delete;
    KuvBinding& operator=(const KuvBinding&) = delete;

    // Loads the library, resolves every entry point and makes a handle. On any failure
    // nothing stays loaded and false is answered; the caller tells the user.
    bool Load(const std::string& programFolder);
    // KUV_Delete(handle), then unload. Safe to call when nothing is loaded.
    void Unload();
    bool IsLoaded() const { return m_handle != nullptr; }

    // A second, independent handle of the same library on the same card (the card chosen
    // last through Open or Set_Device is chosen again on it). Workers that set their own
    // output folder use one each, so no folder set by one can redirect another's copy.
    // Without the library the answer is an unloaded binding, whose calls do nothing.
    // UI thread; the new handle is then used by one worker at a time. A library that can
    // share its card between handles (KUV_Share_Card) gives the sibling this handle's card
    // as it was read, at once. Otherwise choosing the card reads it (its index), which takes
    // a while on a slow card: with chooseCard false the choice is only noted, and the worker
    // makes it with ChooseNotedCard.
    std::unique_ptr<KuvBinding> OpenSibling(bool chooseCard = true) const;
    // Chooses the card noted by OpenSibling(false); nothing when none is noted.
    void ChooseNotedCard();
    // The path the library was loaded from, empty when none.
    const std::string& LoadedPath() const { return m_path; }
    // The card chosen last, as text that tells cards apart: its root folder, or "device:"
    // and the drive's letter; empty when none was chosen.
    std::string CardIdentity() const;

    int Open(const char* path);
    int Set_Device(uint8_t* device);
    int Get_File_Flag(uint8_t* a, uint8_t* b, uint8_t* c, void* d) override;
    int Get_File_Cnt(uint8_t type) override;
    int Get_File_List(uint8_t type, int count, char* names, int32_t* v1, int32_t* v2) override;
    // The start time (camera clock, seconds) and length of a listed recording; any thread.
    int Get_File_Index_Info(const char* name, uint32_t* startTime, uint32_t* durationMs) const;
    // KUV_Get_Card_Condition: the damaged entries the lists leave out, and whether the card
    // is still the one read; 0 without a card or when the library lacks the call. Any thread.
    int Get_Card_Condition(uint32_t* damaged, uint8_t* present) const;
    int Set_Pcfolder(const char* folder);
    int Make_Play_File(const char* name, uint8_t* gsensor, uint8_t* gps);
    int Stop_Make_Play_File();
    int Make_Avi_File(const char* name);
    int Make_Kuv_File(const char* name);
    // The recording's telemetry as text files in the folder: name stem + ".nmea" and ".csv".
    int Make_Data_File(const char* name);
    int Make_Picture_File(const char* name, uint32_t* length, uint8_t* buffer);

    // The calls that hand out a recording without a copy (KUV_Open_Recording and the calls
    // on its recording handle); resolved when the library has them, else all null.
    struct RecordingCalls {
        KUV_RECORDING (*open)(KUV_HANDLE, const char*) = nullptr;
        void (*close)(KUV_RECORDING) = nullptr;
        int (*info)(KUV_RECORDING, uint32_t*, uint32_t*, uint32_t*) = nullptr;
        int (*stream)(KUV_RECORDING, uint32_t, KUV_STREAM_INFO*, uint8_t*, uint32_t) = nullptr;
        int (*packets)(KUV_RECORDING, uint32_t, uint32_t, KUV_PACKET_INFO*) = nullptr;
        int (*read)(KUV_RECORDING, uint32_t, uint8_t*, uint32_t) = nullptr;
        int (*telemetry)(KUV_RECORDING, uint8_t*, uint8_t*) = nullptr;
    };
    // True when the loaded library has every recording call.
    bool HasRecordingCalls() const;
    const RecordingCalls& Recording_Calls() const;
    // KUV_Open_Recording on this handle; 0 without the call. Any thread.
    KUV_RECORDING Open_Recording(const char* name) const;
    // Keeps the loaded library mapped for as long as the answer lives (a recording handle
    // may outlive the binding's own Unload); null when nothing is loaded. Any thread.
    std::shared_ptr<void> HoldModule() const;
    // The recording calls' names, in the order of RecordingCalls; all optional.
    static const char* const kRecordingEntryPoints[];
    static const int kRecordingEntryPointCount;

    // Where an installed program keeps the library, relative to the program folder.
    static const char* const kInstalledLibraryFolder;

    // The entry points in the order they are resolved; a '*' ends an optional one.
    static const char* const kEntryPoints[];
    static const int kEntryPointCount;

private:
    struct Api;
    void* m_module = nullptr;
    KUV_HANDLE m_handle = nullptr;
    Api* m_api = nullptr;
    RecordingCalls m_recording;
    int (*m_shareCard)(KUV_HANDLE to, KUV_HANDLE from) = nullptr;
    int (*m_cardCondition)(KUV_HANDLE h, uint32_t* damaged, uint8_t* present) = nullptr;
    std::string m_path;
    // The card chosen last, to be chosen again on a sibling handle.
    enum class Card {
        None,
        Folder,
        Device
    } m_card = Card::None;
    std::string m_cardFolder;
    uint8_t m_cardDevice = 0;
    // The card a sibling is still to choose.
    Card m_notedCard = Card::None;
    std::string m_notedFolder;
    uint8_t m_notedDevice = 0;
};

} // namespace tovra
