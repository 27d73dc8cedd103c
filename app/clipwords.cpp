/*
 * Builds the texts shown for an export's result out of the engine's codes. ClipAnswerWords picks
 * the saved, stopped or failed message, takes the cause from ClipFaultWords and adds a line from
 * OmissionWords for each omission. The literals are marked with QT_TRANSLATE_NOOP and looked up
 * through Words at each call, so nothing is cached and a newly installed translator takes effect
 * with the next message.
 */
#include "app/clipwords.h"

#include <QCoreApplication>

#include <algorithm>

namespace tovra
{
namespace
{

QString Words(const char* source)
{
    // The context must be the one given to QT_TRANSLATE_NOOP; under another name the lookup finds
    // nothing and the source text is shown.
    return QCoreApplication::translate("ClipWords", source);
}

// Raises anything from 1 to 99 ms to a tenth, so a short loss does not read as 0.0: 40 ms gives
// "0.1", 2,340 ms gives "2.3" and 0 stays "0.0".
QString Seconds(int64_t ms)
{
    // Tenths, with the window's own decimal point; at least a tenth where anything is left out.
    const double seconds = double(std::max<int64_t>(ms, ms > 0 ? 100 : 0)) / 1000.0;
    return QString::number(seconds, 'f', 1);
}

} // namespace

QString ClipFaultWords(clip::ClipFault fault, const QString& recording)
{
    using clip::ClipFault;
    // There is no default case, so a compiler can warn when a new fault has no text. The
    // recording's name is used only by the texts that hold %1.
    switch (fault) {
    case ClipFault::None:
        return {};
    case ClipFault::NoCard:
        return Words(QT_TRANSLATE_NOOP("ClipWords", "열린 카드가 없습니다."));
    case ClipFault::NoOutput:
        return Words(QT_TRANSLATE_NOOP("ClipWords", "클립을 저장할 파일이 정해지지 않았습니다."));
    case ClipFault::BothCamerasNeedStamp:
        return Words(QT_TRANSLATE_NOOP(
            "ClipWords", "전방과 후방을 함께 담으려면 스탬프 넣기 형식이 필요합니다."));
    case ClipFault::EmptyStretch:
        return Words(QT_TRANSLATE_NOOP("ClipWords", "끝 시각이 시작 시각보다 뒤여야 합니다."));
    case ClipFault::NoRecording:
        return Words(QT_TRANSLATE_NOOP("ClipWords", "이 구간에는 녹화 파일이 없습니다."));
    case ClipFault::Cancelled:
        return Words(QT_TRANSLATE_NOOP("ClipWords", "클립 저장을 멈췄습니다."));
    // The name goes in after the translation, so a translated sentence can put %1 wherever its
    // grammar needs it.
    case ClipFault::OtherPictureSize:
        return Words(QT_TRANSLATE_NOOP("ClipWords",
                                       "%1 파일은 첫 파일과 화면 크기가 달라 원본 그대로 이을 수 "
                                       "없습니다. 다시 인코딩하면 크기를 맞춥니다."))
            .arg(recording);
    case ClipFault::OtherPictureRate:
        return Words(QT_TRANSLATE_NOOP("ClipWords",
                                       "%1 파일은 첫 파일과 초당 화면 수가 달라 원본 그대로 이을 "
                                       "수 없습니다. 다시 인코딩하면 이을 수 있습니다."))
            .arg(recording);
    case ClipFault::OtherSound:
        return Words(QT_TRANSLATE_NOOP("ClipWords",
                                       "%1 파일은 첫 파일과 소리 형식이 달라 원본 그대로 이을 수 "
                                       "없습니다. 소리를 빼거나 다시 인코딩하십시오."))
            .arg(recording);
    case ClipFault::NothingReadable:
        return Words(
            QT_TRANSLATE_NOOP("ClipWords", "이 구간의 녹화 파일을 하나도 읽을 수 없습니다."));
    case ClipFault::DiskFull:
        return Words(QT_TRANSLATE_NOOP("ClipWords", "디스크가 가득 찼습니다."));
    case ClipFault::CannotWrite:
        return Words(QT_TRANSLATE_NOOP("ClipWords", "파일을 쓸 수 없습니다."));
    case ClipFault::MediaToolFault:
        return Words(QT_TRANSLATE_NOOP("ClipWords", "영상을 변환하는 중 오류가 났습니다."));
    case ClipFault::BlurNeedsStamp:
        return Words(QT_TRANSLATE_NOOP("ClipWords",
                                       "녹화된 그대로 저장하면 흐리게 할 수 없습니다. 얼굴과 "
                                       "번호판을 흐리게 하려면 스탬프 넣기 형식을 고르십시오."));
    case ClipFault::BlurUnreadable:
        return Words(QT_TRANSLATE_NOOP("ClipWords",
                                       "%1 파일의 흐림 영역을 읽을 수 없어 클립을 저장하지 "
                                       "않았습니다."))
            .arg(recording);
    }
    // A value outside the enum gets the same words as MediaToolFault rather than an empty message.
    return Words(QT_TRANSLATE_NOOP("ClipWords", "영상을 변환하는 중 오류가 났습니다."));
}

QString OmissionWords(const clip::Omission& omission)
{
    using clip::OmissionReason;
    const QString name = QString::fromStdString(omission.recording);
    const QString seconds = Seconds(omission.ms);
    // Stays null until a case picks a text; the cases only choose a literal, and the translation
    // is done once at the end.
    const char* text = nullptr;
    switch (omission.reason) {
    case OmissionReason::Unreadable:
        text = QT_TRANSLATE_NOOP("ClipWords", "%1: 읽을 수 없어 %2초를 뺐습니다.");
        break;
    case OmissionReason::CardGone:
        text = QT_TRANSLATE_NOOP("ClipWords", "%1: 카드 파일이 없어졌거나 바뀌어 %2초를 뺐습니다.");
        break;
    case OmissionReason::DamagedPictures:
        text = QT_TRANSLATE_NOOP("ClipWords", "%1: 손상된 화면 %2초를 뺐습니다.");
        break;
    case OmissionReason::NoFrontPicture:
        text = QT_TRANSLATE_NOOP("ClipWords", "%1: 전방 영상이 없어 %2초를 뺐습니다.");
        break;
    case OmissionReason::NoRearPicture:
        text = QT_TRANSLATE_NOOP("ClipWords", "%1: 후방 영상이 없어 %2초를 뺐습니다.");
        break;
    case OmissionReason::NoKeyFrame:
        text = QT_TRANSLATE_NOOP("ClipWords", "%1: 시작할 화면이 없어 %2초를 뺐습니다.");
        break;
    // In the two black cases the seconds tell how long the picture was filled with black, not how
    // much was cut.
    case OmissionReason::FrontDrawnBlack:
        text = QT_TRANSLATE_NOOP("ClipWords", "%1: 전방 영상이 없어 %2초 동안 검게 채웠습니다.");
        break;
    case OmissionReason::RearDrawnBlack:
        text = QT_TRANSLATE_NOOP("ClipWords", "%1: 후방 영상이 없어 %2초 동안 검게 채웠습니다.");
        break;
    }
    // A reason without a case falls back to the unreadable text, so Words never gets a null
    // pointer.
    if (!text)
        text = QT_TRANSLATE_NOOP("ClipWords", "%1: 읽을 수 없어 %2초를 뺐습니다.");
    // Both values go in with a single call: with chained calls, a recording name containing "%2"
    // would be taken for the place of the seconds.
    return Words(text).arg(name, seconds);
}

QString ClipAnswerWords(const clip::ClipResult& result)
{
    // Success is tested first, then the stop, so a result with ok set reads as saved whatever its
    // other fields hold.
    if (result.ok) {
        QString message = Words(QT_TRANSLATE_NOOP("ClipWords", "클립을 저장했습니다."));
        // The heading appears only when something follows it. Two omissions make four lines:
        // saved, the heading and one for each.
        if (!result.omissions.empty())
            message += QStringLiteral("\r\n") +
                       Words(QT_TRANSLATE_NOOP("ClipWords", "읽지 못한 부분은 빼고 저장했습니다:"));
        for (const clip::Omission& o : result.omissions)
            message += QStringLiteral("\r\n") + OmissionWords(o);
        return message;
    }
    // A stopped export lists neither a fault nor its omissions, even when the result carries some.
    if (result.cancelled)
        return Words(
            QT_TRANSLATE_NOOP("ClipWords", "클립 저장을 멈췄습니다. 파일은 남기지 않았습니다."));
    QString message = Words(QT_TRANSLATE_NOOP("ClipWords", "클립을 저장하지 못했습니다.")) +
                      QStringLiteral("\r\n") +
                      ClipFaultWords(result.fault, QString::fromStdString(result.faultRecording));
    // After a failure the omissions follow the cause directly, without the heading used for a
    // saved clip, whose words say the clip was saved.
    for (const clip::Omission& o : result.omissions)
        message += QStringLiteral("\r\n") + OmissionWords(o);
    return message;
}

QString NoFrontPictureCaption()
{
    // Returned by value and translated on each call, so a caller that keeps the caption keeps the
    // language of that moment.
    return Words(QT_TRANSLATE_NOOP("ClipWords", "전방 영상 없음"));
}

QString NoRearPictureCaption()
{
    return Words(QT_TRANSLATE_NOOP("ClipWords", "후방 영상 없음"));
}

} // namespace tovra
