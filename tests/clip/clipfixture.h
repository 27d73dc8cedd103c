// What the clip engine's tests share: the card of numbered pictures (made once for the test
// program), the stretch across its three recordings, and the readings of a clip with ffprobe
// and ffmpeg.
#pragma once

#include "clip/clip.h"
#include "support/clipcard.h"
#include "support/testenv.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace tovra::cliptest
{

inline test::ClipCard* g_card = nullptr;

// 2016-12-31 15:30:00 on the camera's clock.
constexpr int64_t kDayStart = 1483198200000LL;
constexpr int64_t kFrom = kDayStart + 1000; // one second into the first recording
constexpr int64_t kTo = kDayStart + 12000;  // two seconds into the third
constexpr double kLength = 3 + 4 + 2;       // the gap of two seconds is skipped
constexpr double kFrame = 0.1;
constexpr double kGop = 1.0;

class ClipTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        av_log_set_level(AV_LOG_ERROR);
        if (!g_card)
            g_card = new test::ClipCard();
    }

    void SetUp() override
    {
        card = kuv::Card::Open(g_card->folder);
        ASSERT_TRUE(card);
        ASSERT_EQ(card->Entries().size(), 3u);
    }

    clip::ClipRequest Request(const std::string& name)
    {
        clip::ClipRequest r;
        r.card = tovra::kuvcard::SeamOfCard(card);
        r.fromMs = kFrom;
        r.toMs = kTo;
        r.output = out.path().toStdString() + "/" + name;
        return r;
    }

    QStringList Files() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden); }

    std::shared_ptr<kuv::Card> card;
    QTemporaryDir out;
};

struct Packet {
    int stream = 0;
    double pts = 0, dts = 0, duration = 0;
};

inline std::vector<Packet> Packets(const std::string& file)
{
    const QByteArray text =
        test::RunTool("ffprobe", {"-v", "error", "-show_entries",
                                  "packet=stream_index,pts_time,dts_time,duration_time", "-of",
                                  "csv=p=0", QString::fromStdString(file)});
    std::vector<Packet> out;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() < 4)
            continue;
        out.push_back({f[0].toInt(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble()});
    }
    return out;
}

inline std::map<QString, QString> Probe(const std::string& file, const QString& entries)
{
    const QByteArray text =
        test::RunTool("ffprobe", {"-v", "error", "-show_entries", entries, "-of", "default=nw=1",
                                  QString::fromStdString(file)});
    std::map<QString, QString> out;
    for (const QByteArray& line : text.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0 && !out.count(QString::fromUtf8(line.left(eq))))
            out[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1)).trimmed();
    }
    return out;
}

// The number of the clip's first (or last) picture, read from its left part.
inline int PictureAt(const std::string& file, bool last, const QString& folder)
{
    const QString png = folder + (last ? "/last.png" : "/first.png");
    QStringList args = {"-v", "error", "-y"};
    if (last)
        args << "-sseof"
             << "-0.5";
    args << "-i" << QString::fromStdString(file) << "-map"
         << "0:v";
    if (last)
        args << "-update"
             << "1";
    else
        args << "-frames:v"
             << "1";
    test::RunTool("ffmpeg", args << png);
    // The front pictures fill the left 320 pixels in every layout.
    return test::PictureNumber(QImage(png).copy(0, 0, 320, 240), false);
}

} // namespace tovra::cliptest
