// The clip engine's answers as the window words them: every fault and every reason a
// recording is left out has its Korean text and its English translation, and no engine code
// falls through to English in a Korean window (nor to Korean in an English one).
#include "app/clipwords.h"
#include "app/language.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTranslator>

#include <gtest/gtest.h>

#include <set>

namespace tovra
{
namespace
{

constexpr char kName[] = "20161231_153004_N.avi";

bool HasHangul(const QString& text)
{
    return text.contains(QRegularExpression(QStringLiteral("[\\x{AC00}-\\x{D7A3}]")));
}

// Latin words left once the recording's name and the numbers are taken out.
bool HasLatinWord(QString text)
{
    text.remove(QString::fromLatin1(kName));
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
}

struct Worded {
    std::string what;
    QString text;
};

// Every text the window can say about a clip's answer.
std::vector<Worded> AllWords()
{
    std::vector<Worded> out;
    for (int f = int(clip::ClipFault::None) + 1; f <= int(clip::kLastClipFault); ++f) {
        const auto fault = clip::ClipFault(f);
        out.push_back({"fault " + std::to_string(f), ClipFaultWords(fault, QString(kName))});
        clip::ClipResult failed;
        failed.fault = fault;
        failed.faultRecording = kName;
        failed.error = "an English reason for the log";
        out.push_back({"failed answer " + std::to_string(f), ClipAnswerWords(failed)});
    }
    for (int r = 0; r <= int(clip::kLastOmissionReason); ++r) {
        const clip::Omission o{kName, clip::OmissionReason(r), 1500};
        out.push_back({"omission " + std::to_string(r), OmissionWords(o)});
        clip::ClipResult saved;
        saved.ok = true;
        saved.omissions = {o};
        out.push_back({"saved answer " + std::to_string(r), ClipAnswerWords(saved)});
    }
    clip::ClipResult stopped;
    stopped.cancelled = true;
    out.push_back({"stopped", ClipAnswerWords(stopped)});
    out.push_back({"front caption", NoFrontPictureCaption()});
    out.push_back({"rear caption", NoRearPictureCaption()});
    return out;
}

class ClipWords : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

TEST_F(ClipWords, EveryCodeIsWordedInTheWindowsLanguage)
{
    for (const UiLanguage language : {UiLanguage::Korean, UiLanguage::English}) {
        ApplyLanguage(*qApp, language);
        const bool korean = language == UiLanguage::Korean;
        std::set<QString> distinct;
        for (const Worded& w : AllWords()) {
            SCOPED_TRACE(w.what + (korean ? " in Korean" : " in English"));
            EXPECT_FALSE(w.text.isEmpty());
            EXPECT_EQ(HasHangul(w.text), korean) << w.text.toStdString();
            if (korean) {
                EXPECT_FALSE(HasLatinWord(w.text)) << w.text.toStdString();
            }
            // The engine's English reason never reaches the window.
            EXPECT_FALSE(w.text.contains("English reason")) << w.text.toStdString();
            distinct.insert(w.text);
        }
        // No two codes share a text.
        EXPECT_EQ(distinct.size(), AllWords().size());
    }
}

TEST_F(ClipWords, AnOmissionNamesItsRecordingAndSeconds)
{
    struct Case {
        clip::OmissionReason reason;
        int64_t ms;
        const char* korean;
        const char* english;
    };
    const Case cases[] = {
        {clip::OmissionReason::Unreadable, 4000,
         "20161231_153004_N.avi: 읽을 수 없어 4.0초를 뺐습니다.",
         "20161231_153004_N.avi: unreadable, 4.0 s left out."},
        {clip::OmissionReason::DamagedPictures, 800,
         "20161231_153004_N.avi: 손상된 화면 0.8초를 뺐습니다.",
         "20161231_153004_N.avi: damaged pictures, 0.8 s left out."},
        // Less than a tenth is not shown as nothing.
        {clip::OmissionReason::DamagedPictures, 40,
         "20161231_153004_N.avi: 손상된 화면 0.1초를 뺐습니다.",
         "20161231_153004_N.avi: damaged pictures, 0.1 s left out."},
        {clip::OmissionReason::RearDrawnBlack, 2000,
         "20161231_153004_N.avi: 후방 영상이 없어 2.0초 동안 검게 채웠습니다.",
         "20161231_153004_N.avi: no rear picture, 2.0 s drawn black."},
    };
    for (const UiLanguage language : {UiLanguage::Korean, UiLanguage::English})
        for (const Case& c : cases) {
            ApplyLanguage(*qApp, language);
            EXPECT_EQ(OmissionWords({kName, c.reason, c.ms}),
                      QString::fromUtf8(language == UiLanguage::Korean ? c.korean : c.english));
        }
}

} // namespace
} // namespace tovra
