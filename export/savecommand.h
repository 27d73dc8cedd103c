// The Save command: the ticked recordings of the file list converted into a folder the
// user picks, behind the progress window, and the folder chooser that Print shares.
//
// Threads: UI thread.
#pragma once

#include "catalogue/kuvbinding.h"
#include "export/formprogress.h"
#include "skin/notify.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tovra
{

// The folder chooser: answers the chosen folder ending in '/', or an empty text when the
// user cancelled.
using ChooseFolderFunction = std::function<QString(QWidget* owner)>;

// A directory chooser titled "디렉터리 선택" over owner, starting in the user's desktop
// folder (the home folder where there is none).
QString ChooseFolder(QWidget* owner);
// Where the chooser starts.
QString ChooserStartFolder();

// The texts of the two refusals; the message box shows them in the window's language.
inline constexpr const char* kNoTickTitle = QT_TRANSLATE_NOOP("Message", "파일 오류");
inline constexpr const char* kNoTickMessage = QT_TRANSLATE_NOOP(
    "Message", "       선택한 파일이 없습니다. \r\n   목록에서 파일을 선택해주세요.");
inline constexpr const char* kCancelledTitle = QT_TRANSLATE_NOOP("Message", "파일 복사 오류");
inline constexpr const char* kCancelledMessage = QT_TRANSLATE_NOOP(
    "Message", "     파일복사에 실패 했습니다. \r\n          다시 시도 해주세요.");

struct SaveCommandHooks {
    NotifyFunction notify; // the message and completion boxes
    ChooseFolderFunction chooseFolder = ChooseFolder;
    OpenFolderFunction openFolder = OpenFolderInFileManager;
    ConvertFunction convert = ConvertOne; // a test may watch or replace the conversion
};

// Converts tickedNames (the ticked rows' names, top row first) into a chosen folder,
// videos to AVI files and photos to JPEG files. With nothing ticked, or the chooser
// cancelled, tells the user and answers 0. Otherwise runs the job to its end, whatever
// the library did, calls untickAll and answers 1. The job opens its own library handle on
// library's card. The caller stops playback and any preparation first.
int SaveTickedRecordings(QWidget* owner, KuvBinding& library, const QStringList& tickedNames,
                         const std::function<void()>& untickAll, const SaveCommandHooks& hooks);

} // namespace tovra
