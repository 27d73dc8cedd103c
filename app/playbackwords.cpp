/*
 * Chooses the user's texts for the codes of the playback engine and the map file. Most of the
 * texts leave here as untranslated Korean source strings, which double as lookup keys in the
 * "Message" context; only the stream notice is translated on the spot. Changing a text therefore
 * also means changing its entry in the translations.
 */
#include "app/playbackwords.h"

#include "base/diagnostic.h"

#include <QCoreApplication>

namespace tovra
{

int FilterCheckAtStart(MediaPlayer& player, const NotifyFunction& notify)
{
    // At most one box is shown. Without a notify function the box is left out, but the diagnostics
    // and the answer stay the same.
    const int r = player.CheckFilters();
    // The message box shows these texts in the window's language.
    if (r == kNoSourceFilter && notify)
        notify(QStringLiteral(QT_TRANSLATE_NOOP("Message", "필터 오류2")),
               QStringLiteral(QT_TRANSLATE_NOOP("Message", "소스필터를 찾을 수 없습니다.")), 0, 37);
    else if (r == kNoVideoDecoder && notify)
        notify(QStringLiteral(QT_TRANSLATE_NOOP("Message", "필터 오류")),
               QStringLiteral(QT_TRANSLATE_NOOP(
                   "Message", "          동영상 필터(ffdshow)를\n             찾을 수 없습니다.")),
               0, 0);
    // Codes that have no box of their own are still printed here; the three probes below are
    // printed whatever the code.
    if (r != 0)
        base::Diagnostic("CheckFilters2 [%d] \n", r);
    base::Diagnostic("CheckAudioDecoderFilter [%d]\n", player.HasAudioDecoder() ? 1 : 0);
    base::Diagnostic("CheckVideoDecoderFilter [%d]\n", player.HasVideoDecoder() ? 1 : 0);
    base::Diagnostic("CheckSourceFilter [%d]\n", player.HasSourceFilter() ? 1 : 0);
    return r;
}

std::pair<QString, QString> VolumeFaultWords(VolumeFault fault)
{
    // QT_TRANSLATE_NOOP only marks a literal for the translation tools and yields it unchanged, so
    // the pair holds the source texts.
    const auto words = [](const char* caption, const char* text) {
        return std::pair(QString::fromUtf8(caption), QString::fromUtf8(text));
    };
    switch (fault) {
    case VolumeFault::NoVolumeControl:
        return words(QT_TRANSLATE_NOOP("Message", "장치 오류"),
                     QT_TRANSLATE_NOOP("Message", "사용 가능한 기능 부재"));
    case VolumeFault::NoVolumeRange:
        return words(QT_TRANSLATE_NOOP("Message", "장치 정보 오류"),
                     QT_TRANSLATE_NOOP("Message", "내부함수 수행중 오류(mixerGetLineControls)"));
    case VolumeFault::ReadFailed:
        return words(QT_TRANSLATE_NOOP("Message", "내부 함수 오류"),
                     QT_TRANSLATE_NOOP("Message", "내부함수 오류(mixerGetControlDetails)"));
    // The caption is the same as for ReadFailed; only the mixer call named in the text tells the
    // two apart.
    case VolumeFault::WriteFailed:
        return words(QT_TRANSLATE_NOOP("Message", "내부 함수 오류"),
                     QT_TRANSLATE_NOOP("Message", "내부 함수 오류(mixerSetControlDetails)"));
    }
    // A value without a case above gives two empty strings.
    return {};
}

QString StreamFaultNotice(const QString& recording)
{
    // The name is put in after the translation, because the lookup needs the text with its %1
    // intact.
    return QCoreApplication::translate("Message", "%1: 재생할 수 없는 부분이 있어 넘어갔습니다.")
        .arg(recording);
}

QString TileFileMessage(TileFileStatus status)
{
    switch (status) {
    case TileFileStatus::Missing:
        return QStringLiteral(QT_TRANSLATE_NOOP("Message", "지도 파일을 찾을 수 없습니다."));
    case TileFileStatus::Unreadable:
        return QStringLiteral(QT_TRANSLATE_NOOP("Message", "지도 파일을 읽을 수 없습니다."));
    case TileFileStatus::Malformed:
        return QStringLiteral(
            QT_TRANSLATE_NOOP("Message", "지도 파일의 형식이 올바르지 않습니다."));
    default:
        return {};
    }
}

} // namespace tovra
