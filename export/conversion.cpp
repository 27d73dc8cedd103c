#include "export/conversion.h"

#include "base/plainname.h"
#include "export/filesave.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <thread>

namespace tovra
{

static_assert(KUV_PICTURE_MAX == 1048576, "one photo's buffer is the library's own bound");

QString StatusText(ConversionStatus status, const QString& name)
{
    switch (status) {
    case ConversionStatus::Avi:
        return QCoreApplication::translate("Conversion", "%1 파일 AVI 변환중입니다.").arg(name);
    case ConversionStatus::Kuv:
        return QCoreApplication::translate("Conversion", "%1 파일 KUV 변환중입니다.").arg(name);
    case ConversionStatus::Jpg:
        return QCoreApplication::translate("Conversion", "%1 파일 JPG 변환중입니다.").arg(name);
    case ConversionStatus::None:
        break;
    }
    return {};
}

bool IsPhotoName(std::string_view name)
{
    return name.find("jpg") != std::string_view::npos;
}

QString CompletionMessage(const QString& folder, int failed)
{
    QString message = QCoreApplication::translate(
                          "Message", "변환저장이 완료 되었습니다.\n저장된 폴더는 %1 입니다.\n"
                                     "저장된 폴더를 여시겠습니까?")
                          .arg(folder.left(18) + "..");
    if (failed > 0)
        message += QCoreApplication::translate("Message", "\n%1개 파일을 저장하지 못했습니다.")
                       .arg(failed);
    return message;
}

bool WriteFileWhole(const QString& path, const char* data, std::int64_t size)
{
    return SaveBytes(path, data, size);
}

namespace
{

void ShowStatus(ConversionJob& job, ConversionStatus status)
{
    const int index = job.progress.current.load(std::memory_order_relaxed);
    job.progress.label.store(PackLabel(index, status), std::memory_order_release);
}

// Answers whether the library wrote the file; it writes under a temporary name and
// renames, so a failed copy leaves nothing in the folder.
bool ConvertVideo(ConversionJob& job, const QByteArray& name, const QByteArray& folder)
{
    KuvBinding* kuv = job.library;
    if (kuv)
        kuv->Set_Pcfolder(folder.constData());
    switch (job.kind) {
    case ConversionKind::ToAvi:
        ShowStatus(job, ConversionStatus::Avi);
        return kuv && kuv->Make_Avi_File(name.constData()) != 0;
    case ConversionKind::ToKuv:
        ShowStatus(job, ConversionStatus::Kuv);
        return kuv && kuv->Make_Kuv_File(name.constData()) != 0;
    }
    return false;
}

bool ConvertPhoto(ConversionJob& job, const QString& name, const QByteArray& nameBytes)
{
    // Zeroed: what the library does not fill must not carry old bytes of the heap into a file.
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[KUV_PICTURE_MAX]());
    if (!buffer)
        return false;
    ShowStatus(job, ConversionStatus::Jpg);
    std::uint32_t length = 0;
    if (job.library)
        job.library->Make_Picture_File(nameBytes.constData(), &length, buffer.get());
    length = std::min<std::uint32_t>(length, KUV_PICTURE_MAX);
    // A photo the library could not hand out gives no file: an empty one would look like
    // a saved photo, and would replace a good file of the same name already there.
    if (length == 0)
        return false;
    return WriteFileWhole(job.folder + name, reinterpret_cast<const char*>(buffer.get()), length);
}

} // namespace

void ConvertOne(ConversionJob& job, const QString& name)
{
    if (name.isEmpty())
        return;
    const QByteArray nameBytes = name.toUtf8();
    const QByteArray folder = QFile::encodeName(job.folder);
    // Names come from the card: one that would reach outside the chosen folder is skipped.
    bool written = false;
    if (base::IsPlainName(std::string_view(nameBytes.constData(), nameBytes.size()))) {
        std::printf("[%s] [%s] \n", folder.constData(), nameBytes.constData());
        if (!IsPhotoName(std::string_view(nameBytes.constData(), nameBytes.size())))
            written = ConvertVideo(job, nameBytes, folder);
        else
            written = ConvertPhoto(job, name, nameBytes);
    }
    if (!written)
        job.progress.failed.fetch_add(1);
}

int ConversionThread(ConversionJob& job, const ConvertFunction& convert)
{
    ConversionProgress& p = job.progress;
    const int n = static_cast<int>(job.names.size());
    if (n > 0) {
        p.overallRange.store(n);
        p.cycleRange.store(kCycleBarRange);
        if (job.running) {
            for (int i = 0; i < n; ++i) {
                p.overall.store(i);
                p.cycle.store(CycleBarPosition(i));
                p.current.store(i);
                convert(job, job.names.at(i));
                if (i == n - 1) {
                    p.overall.store(n);
                    p.cycle.store(kCycleBarRange);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    p.done.store(true, std::memory_order_release);
    return 0;
}

} // namespace tovra
