// The real window playing on past a recording whose pictures cannot be read: the next row
// follows as at the recording's end, and a notice over the picture says which recording was
// cut short, in the window's language, without a box to close.
#include "app/dunixdlg.h"
#include "app/language.h"
#include "catalogue/recordinglists.h"
#include "support/clipcard.h"
#include "support/clipcardwindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

class PlayPast : public test::ClipCardWindowTest
{
protected:
    void TearDown() override
    {
        dlg.reset();
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

TEST_F(PlayPast, ARecordingCutShortByADamagedPictureIsNamedAndTheNextOneFollows)
{
    struct Case {
        UiLanguage language;
        const char* notice;
    };
    const Case cases[] = {
        {UiLanguage::Korean, "20161231_153004_N.avi: 재생할 수 없는 부분이 있어 넘어갔습니다."},
        {UiLanguage::English, "20161231_153004_N.avi: a part could not be played and was passed."},
    };
    QTemporaryDir damaged;
    const QString card = QString::fromStdString(
        test::DamagedCopy(clipCard->folder, damaged.path(), test::Damage::Picture));
    for (const Case& c : cases) {
        SCOPED_TRACE(LanguageCode(c.language).toStdString());
        ApplyLanguage(*qApp, c.language);
        ASSERT_NO_FATAL_FAILURE(StartWindow());
        dlg->OpenCardFolder(card);
        ASSERT_EQ(dlg->lists().FileCount(), 3);
        int row = -1;
        for (int r = 0; r < dlg->lists().FileCount(); ++r)
            if (dlg->lists().FileText(r, 3) == test::kClipNames[1])
                row = r;
        ASSERT_GE(row, 0);
        notices.clear();
        dlg->OnFileDoubleClicked(row);
        WaitOpen();
        ASSERT_EQ(dlg->fileName(), test::kClipNames[1]);
        EXPECT_TRUE(dlg->passingNotice().isEmpty());
        // The damaged picture at 2.5 s ends the recording; the third one follows.
        ASSERT_TRUE(WaitFor([&] { return dlg->fileName() == test::kClipNames[2]; }, 20000));
        EXPECT_EQ(dlg->passingNotice(), QString::fromUtf8(c.notice));
        EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString(); // no box
        dlg.reset();
    }
}

} // namespace
} // namespace tovra
