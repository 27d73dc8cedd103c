/*
 * Loads libKUVLib.so at run time, resolves its calls into a table of addresses by position and
 * forwards calls with the library handle as first argument. Load sets module, table, handle and
 * path together once all of them are good, and Unload takes them down, handle first and module
 * last, so a null m_handle is the one sign that nothing is loaded. Open and Set_Device also
 * remember the chosen card, which OpenSibling carries to a second handle, either shared at once or
 * noted for ChooseNotedCard. HoldModule takes a further count on the module that outlasts Unload.
 */
#include "catalogue/kuvbinding.h"

#include <QLoggingCategory>

#include <dlfcn.h>

#include <utility>

namespace tovra
{

// Off by default; QT_LOGGING_RULES="tovra.library=true" turns it on.
namespace
{
Q_LOGGING_CATEGORY(lcLibrary, "tovra.library", QtCriticalMsg)
}

// The place of a name is the index the Entry constants use, so inserting, removing or moving one
// shifts those after it: "KUV_Get_File_Cnt" is the twelfth name and kGetFileCnt is 11. Load strips
// the trailing '*' before it looks a name up.
const char* const KuvBinding::kEntryPoints[] = {
    "KUV_Create",
    "KUV_Delete",
    "KUV_Open",
    "KUV_Close",
    "KUV_Read",
    "KUV_Write",
    "KUV_Format*",
    "KUV_Check_Kuv_Device",
    "KUV_Check_Version*",
    "KUV_Get_File_Frame_Cnt",
    "KUV_Get_File_Index_Info",
    "KUV_Get_File_Cnt",
    "KUV_Get_File_List",
    "KUV_Get_File_Flag",
    "KUV_Find_Start_Stop",
    "KUV_Get_PB_Pos",
    "KUV_Set_Seek_Pos",
    "KUV_Set_Pcfolder",
    "KUV_PB_Init",
    "KUV_PB_DeInit",
    "KUV_PB_Start",
    "KUV_PB_Stop",
    "KUV_FAT_PB_Start*",
    "KUV_FAT_PB_Stop*",
    "KUV_Read_Frame",
    "KUV_Make_Avi_File",
    "KUV_Make_Kuv_File",
    "KUV_Make_Play_File",
    "KUV_Stop_Make_Play_File",
    "KUV_Make_Data_File",
    "KUV_Set_Config_Data",
    "KUV_Get_Config_Data",
    "KUV_Get_Device_Name",
    "KUV_Set_Device",
    "KUV_Make_Picture_File",
};
const int KuvBinding::kEntryPointCount = sizeof(kEntryPoints) / sizeof(kEntryPoints[0]);

// Load assigns these by number to the fields of RecordingCalls: calls[0] goes to open, calls[6] to
// telemetry. A changed order would still compile, and would send calls through the wrong
// signature.
const char* const KuvBinding::kRecordingEntryPoints[] = {
    "KUV_Open_Recording",          "KUV_Close_Recording",       "KUV_Get_Recording_Info",
    "KUV_Get_Recording_Stream",    "KUV_Get_Recording_Packets", "KUV_Read_Recording_Packet",
    "KUV_Get_Recording_Telemetry",
};
const int KuvBinding::kRecordingEntryPointCount =
    sizeof(kRecordingEntryPoints) / sizeof(kRecordingEntryPoints[0]);

#ifndef TOVRA_LIBRARY_FROM_PROGRAM
#define TOVRA_LIBRARY_FROM_PROGRAM "../lib/tovra-viewer"
#endif
const char* const KuvBinding::kInstalledLibraryFolder = TOVRA_LIBRARY_FROM_PROGRAM "/";

namespace
{
// Places in kEntryPoints of the calls the viewer makes.
enum Entry {
    kCreate = 0,
    kDelete = 1,
    kOpen = 2,
    kGetFileIndexInfo = 10,
    kGetFileCnt = 11,
    kGetFileList = 12,
    kGetFileFlag = 13,
    kSetPcfolder = 17,
    kMakeAviFile = 25,
    kMakeKuvFile = 26,
    kMakePlayFile = 27,
    kStopMakePlayFile = 28,
    kMakeDataFile = 29,
    kSetDevice = 33,
    kMakePictureFile = 34,
};
} // namespace

// Every resolved address, by its place in kEntryPoints.
struct KuvBinding::Api {
    // Null stays for an optional call the library lacks; CallOrZero tests for that before it
    // calls.
    void* fn[sizeof(kEntryPoints) / sizeof(kEntryPoints[0])] = {};

    template <typename F>
    F get(Entry e) const
    {
        // dlsym gives untyped addresses, so nothing checks F against the library: the type given
        // must match the real signature of the entry.
        return reinterpret_cast<F>(fn[e]);
    }
};

KuvBinding::~KuvBinding()
{
    Unload();
}

bool KuvBinding::Load(const std::string& programFolder)
{
    // A second Load starts from nothing: the former handle, module and chosen card are dropped
    // even when the new load then fails.
    Unload();
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // Beside the program (the build folder), then the installed program's private library
    // folder, then the default search path. Without a program folder the relative library
    // folder would name a place under the working folder: it is not tried then.
    const std::string installed =
        folder.empty() ? std::string() : folder + kInstalledLibraryFolder + "libKUVLib.so";
    std::string path;
    void* module = nullptr;
    // With "/opt/app/bin" and the default library folder the tries are /opt/app/bin/libKUVLib.so,
    // then /opt/app/bin/../lib/tovra-viewer/libKUVLib.so, then the bare name, which dlopen looks
    // up on its search path. With an empty program folder the first candidate is already the bare
    // name and the second is skipped.
    for (const std::string& candidate :
         {folder + "libKUVLib.so", installed, std::string("libKUVLib.so")}) {
        if (candidate.empty())
            continue;
        // RTLD_NOW makes a library with unresolved functions fail here and not in the middle of a
        // later call; RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded
        // afterwards.
        module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module) {
            path = candidate;
            break;
        }
    }
    if (!module)
        return false;

    auto* api = new Api;
    for (int i = 0; i < kEntryPointCount; ++i) {
        std::string name = kEntryPoints[i];
        const bool optional = name.back() == '*';
        if (optional)
            name.pop_back();
        api->fn[i] = dlsym(module, name.c_str());
        if (!api->fn[i] && !optional) {
            qCWarning(lcLibrary, "KUVLib: missing entry point %s ", name.c_str());
            delete api;
            dlclose(module);
            return false;
        }
    }
    auto create = api->get<KUV_HANDLE (*)()>(kCreate);
    KUV_HANDLE handle = create();
    if (!handle) {
        delete api;
        dlclose(module);
        return false;
    }
    // Members are set only from here on, when the load can no longer fail; the failure returns
    // above have just locals to free, and the object stays as Unload left it.
    m_module = module;
    m_api = api;
    m_handle = handle;
    m_path = path;
    // The recording calls come as a set: without any one of them none is used.
    void* calls[kRecordingEntryPointCount] = {};
    bool all = true;
    // dlsym stands before "&& all" so that each name is looked up even after one was missing.
    for (int i = 0; i < kRecordingEntryPointCount; ++i)
        all = (calls[i] = dlsym(module, kRecordingEntryPoints[i])) != nullptr && all;
    // These two are optional one by one: without the first, OpenSibling notes the card instead of
    // sharing it; without the second, Get_Card_Condition answers 0.
    m_shareCard = reinterpret_cast<decltype(m_shareCard)>(dlsym(module, "KUV_Share_Card"));
    m_cardCondition =
        reinterpret_cast<decltype(m_cardCondition)>(dlsym(module, "KUV_Get_Card_Condition"));
    if (all) {
        m_recording.open = reinterpret_cast<decltype(m_recording.open)>(calls[0]);
        m_recording.close = reinterpret_cast<decltype(m_recording.close)>(calls[1]);
        m_recording.info = reinterpret_cast<decltype(m_recording.info)>(calls[2]);
        m_recording.stream = reinterpret_cast<decltype(m_recording.stream)>(calls[3]);
        m_recording.packets = reinterpret_cast<decltype(m_recording.packets)>(calls[4]);
        m_recording.read = reinterpret_cast<decltype(m_recording.read)>(calls[5]);
        m_recording.telemetry = reinterpret_cast<decltype(m_recording.telemetry)>(calls[6]);
    }
    return true;
}

bool KuvBinding::HasRecordingCalls() const
{
    // Testing open alone is enough, since Load fills the recording pointers together or not at
    // all.
    return m_handle && m_recording.open;
}

const KuvBinding::RecordingCalls& KuvBinding::Recording_Calls() const
{
    return m_recording;
}

KUV_RECORDING KuvBinding::Open_Recording(const char* name) const
{
    return HasRecordingCalls() ? m_recording.open(m_handle, name) : nullptr;
}

std::shared_ptr<void> KuvBinding::HoldModule() const
{
    if (!m_module || m_path.empty())
        return nullptr;
    // The same file again: the loader hands back the module already mapped and counts it.
    void* module = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    // Each answer owns one count of the module, given back by dlclose when the last copy of the
    // pointer goes.
    return std::shared_ptr<void>(module, [](void* m) { dlclose(m); });
}

void KuvBinding::Unload()
{
    // The handle goes first: KUV_Delete is reached through m_api and its code lives in the module,
    // so both must still be there. The resets that follow let a second Unload, such as the
    // destructor's, do nothing.
    if (m_handle)
        m_api->get<void (*)(KUV_HANDLE)>(kDelete)(m_handle);
    m_handle = nullptr;
    delete m_api;
    m_api = nullptr;
    if (m_module)
        dlclose(m_module);
    m_module = nullptr;
    m_path.clear();
    m_recording = RecordingCalls();
    m_shareCard = nullptr;
    m_cardCondition = nullptr;
    m_card = Card::None;
}

std::unique_ptr<KuvBinding> KuvBinding::OpenSibling(bool chooseCard) const
{
    auto sibling = std::make_unique<KuvBinding>();
    if (!m_handle)
        return sibling;
    // The same file again: the loader hands back the module already mapped.
    void* module = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return sibling;
    KUV_HANDLE handle = m_api->get<KUV_HANDLE (*)()>(kCreate)();
    if (!handle) {
        dlclose(module);
        return sibling;
    }
    // The sibling needs its own module count, handle and copy of the table, because its Unload
    // releases all three without regard to this object.
    sibling->m_module = module;
    sibling->m_api = new Api(*m_api);
    sibling->m_recording = m_recording;
    sibling->m_shareCard = m_shareCard;
    sibling->m_cardCondition = m_cardCondition;
    sibling->m_handle = handle;
    sibling->m_path = m_path;
    // The receiving handle comes first, the source second. A zero answer falls through to the
    // noted card below, as does a library without the call.
    if (m_card != Card::None && m_shareCard && m_shareCard(handle, m_handle)) {
        // The card as this handle read it: nothing of the card is read again.
        sibling->m_card = m_card;
        sibling->m_cardFolder = m_cardFolder;
        sibling->m_cardDevice = m_cardDevice;
        return sibling;
    }
    sibling->m_notedCard = m_card;
    sibling->m_notedFolder = m_cardFolder;
    sibling->m_notedDevice = m_cardDevice;
    if (chooseCard)
        sibling->ChooseNotedCard();
    return sibling;
}

void KuvBinding::ChooseNotedCard()
{
    // Clearing the note first makes the choice a single try: a second call finds None, and a
    // failed Open is not repeated.
    const Card card = std::exchange(m_notedCard, Card::None);
    if (card == Card::Folder) {
        Open(m_notedFolder.c_str());
    } else if (card == Card::Device) {
        // Set_Device takes a non-const pointer, so it gets a copy and the noted letter stays as it
        // was.
        uint8_t device = m_notedDevice;
        Set_Device(&device);
    }
}

namespace
{
// F must spell out the full signature with the handle first. A null address, from an optional
// entry that was not found, answers 0.
template <typename F, typename... Args>
int CallOrZero(void* fn, KUV_HANDLE h, Args... args)
{
    return fn ? reinterpret_cast<F>(fn)(h, args...) : 0;
}
} // namespace

// m_handle is tested before m_api is read, because m_api is null when nothing is loaded.
// __VA_OPT__ drops the comma when a call has no further arguments, as in Stop_Make_Play_File.
#define KUV_CALL(entry, type, ...)                                                                 \
    (m_handle ? CallOrZero<type>(m_api->fn[entry], m_handle __VA_OPT__(, ) __VA_ARGS__) : 0)

int KuvBinding::Open(const char* path)
{
    const int opened = KUV_CALL(kOpen, int (*)(KUV_HANDLE, const char*), path);
    // A refused path leaves the card remembered before, so CardIdentity and new siblings follow
    // the last choice that worked.
    if (opened && path) {
        m_card = Card::Folder;
        m_cardFolder = path;
    }
    return opened;
}
std::string KuvBinding::CardIdentity() const
{
    switch (m_card) {
    case Card::Folder:
        return m_cardFolder;
    case Card::Device:
        // The byte is used as a character: 'E' gives "device:E".
        return "device:" + std::string(1, char(m_cardDevice));
    case Card::None:
        break;
    }
    return {};
}

int KuvBinding::Set_Device(uint8_t* device)
{
    const int set = KUV_CALL(kSetDevice, int (*)(KUV_HANDLE, uint8_t*), device);
    if (set && device) {
        // The character '0' counts as no card: CardIdentity is then empty and a sibling has
        // nothing to choose.
        m_card = *device == '0' ? Card::None : Card::Device;
        m_cardDevice = *device;
    }
    return set;
}
int KuvBinding::Get_File_Flag(uint8_t* a, uint8_t* b, uint8_t* c, void* d)
{
    return KUV_CALL(kGetFileFlag, int (*)(KUV_HANDLE, uint8_t*, uint8_t*, uint8_t*, void*), a, b, c,
                    d);
}
int KuvBinding::Get_File_Cnt(uint8_t type)
{
    return KUV_CALL(kGetFileCnt, int (*)(KUV_HANDLE, uint8_t), type);
}
int KuvBinding::Get_File_List(uint8_t type, int count, char* names, int32_t* v1, int32_t* v2)
{
    return KUV_CALL(kGetFileList, int (*)(KUV_HANDLE, uint8_t, int, char*, int32_t*, int32_t*),
                    type, count, names, v1, v2);
}
int KuvBinding::Get_File_Index_Info(const char* name, uint32_t* startTime,
                                    uint32_t* durationMs) const
{
    return KUV_CALL(kGetFileIndexInfo, int (*)(KUV_HANDLE, const char*, uint32_t*, uint32_t*), name,
                    startTime, durationMs);
}
int KuvBinding::Get_Card_Condition(uint32_t* damaged, uint8_t* present) const
{
    // This call is not in kEntryPoints, so it goes around KUV_CALL and tests its own pointer. When
    // it is not made, the outputs keep the caller's values, so a caller sets them beforehand or
    // checks the answer.
    return m_handle && m_cardCondition ? m_cardCondition(m_handle, damaged, present) : 0;
}
int KuvBinding::Set_Pcfolder(const char* folder)
{
    return KUV_CALL(kSetPcfolder, int (*)(KUV_HANDLE, const char*), folder);
}
int KuvBinding::Make_Play_File(const char* name, uint8_t* gsensor, uint8_t* gps)
{
    return KUV_CALL(kMakePlayFile, int (*)(KUV_HANDLE, const char*, uint8_t*, uint8_t*), name,
                    gsensor, gps);
}
int KuvBinding::Stop_Make_Play_File()
{
    return KUV_CALL(kStopMakePlayFile, int (*)(KUV_HANDLE));
}
int KuvBinding::Make_Avi_File(const char* name)
{
    return KUV_CALL(kMakeAviFile, int (*)(KUV_HANDLE, const char*), name);
}
int KuvBinding::Make_Kuv_File(const char* name)
{
    return KUV_CALL(kMakeKuvFile, int (*)(KUV_HANDLE, const char*), name);
}
int KuvBinding::Make_Data_File(const char* name)
{
    return KUV_CALL(kMakeDataFile, int (*)(KUV_HANDLE, const char*), name);
}
int KuvBinding::Make_Picture_File(const char* name, uint32_t* length, uint8_t* buffer)
{
    return KUV_CALL(kMakePictureFile, int (*)(KUV_HANDLE, const char*, uint32_t*, uint8_t*), name,
                    length, buffer);
}

} // namespace tovra
