// The clip tests' card: three recordings of numbered pictures (front 320x240 with sound,
// rear 160x120), four seconds each, a key frame at least every second, starting at 15:30:00 and
// 15:30:04 and, after a gap, at 15:30:10, each with a GPS fix a second; and a copy of the
// card with a fourth recording of another picture size, and one with a fourth recording of
// the front camera only. Made once per test program with the ffmpeg command-line tool and
// the card tool's importer.
#pragma once

#include "kuv/card.h"
#include "kuv/storewriter.h"
#include "support/clips.h"
#include "tools/kuvcard/cardseam.h"
#include "tools/kuvcard/importer.h"
#include "tools/kuvcard/synth.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovra::test
{

inline constexpr const char* kClipNames[] = {"20161231_153000_N.avi", "20161231_153004_N.avi",
                                             "20161231_153010_N.avi"};

// Runs a program; its standard output, or empty with the failure printed.
inline QByteArray RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(300000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    if (exitCode)
        *exitCode = p.exitCode();
    else if (p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// How a copy of the card has its second recording damaged.
enum class Damage {
    Picture,     // one front picture halfway through its third second
    PacketTable, // its table of packets: the recording does not open
};

// A copy of the card with its second recording (15:30:04) damaged, one byte flipped.
inline std::string DamagedCopy(const std::string& card, const QString& folder, Damage damage)
{
    const std::string copy = folder.toStdString() + "/damaged";
    QDir().mkpath(QString::fromStdString(copy));
    QFile::copy(QString::fromStdString(card + "/" + kuv::kStoreFileName),
                QString::fromStdString(copy + "/" + kuv::kStoreFileName));
    const auto opened = kuv::Card::Open(copy);
    const auto& entry = opened->Entries()[1];
    kuv::RecordingReader reader;
    EXPECT_TRUE(reader.Open(opened, entry));
    uint64_t at = entry.entry.offset + reader.Header().sections[kuv::kSectionPackets].offset + 4;
    if (damage == Damage::Picture) {
        const auto& streams = reader.Streams();
        for (const auto& p : reader.Packets()) {
            const auto& s = streams[p.stream];
            if (s.kind == kuv::StreamKind::Video && s.channel == 0 &&
                p.pts * s.timeBaseNum * 1000 / s.timeBaseDen == 2500) {
                at = entry.entry.offset + reader.MediaOffset() + p.offset + p.size / 2;
                break;
            }
        }
        EXPECT_LT(at, entry.entry.offset + reader.MediaOffset() + 1000000)
            << "no front picture at 2.5 s";
    }
    const int fd = ::open((copy + "/" + kuv::kStoreFileName).c_str(), O_RDWR);
    uint8_t byte = 0;
    EXPECT_EQ(::pread(fd, &byte, 1, off_t(at)), 1);
    byte ^= 0x5A;
    EXPECT_EQ(::pwrite(fd, &byte, 1, off_t(at)), 1);
    ::close(fd);
    return copy;
}

struct ClipCard {
    QTemporaryDir dir;
    std::string folder;
    std::vector<kuv::Recording> recordings;

    ClipCard()
    {
        folder = dir.path().toStdString() + "/card";
        QDir().mkpath(QString::fromStdString(folder));
        EXPECT_EQ(kuv::CreateUnpaddedStore(folder, 8), "");
        EXPECT_EQ(kuv::WriteMenuCfg(folder, "TEST CAMERA", "FW 2.00.1 170101"), "");
        const QString front = dir.path() + "/front.mp4", rear = dir.path() + "/rear.mp4";
        QStringList args = {"-v",
                            "error",
                            "-y",
                            "-f",
                            "lavfi",
                            "-i",
                            NumberedPictures(false),
                            "-f",
                            "lavfi",
                            "-i",
                            NumberedPictures(true, "160x120"),
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=440:sample_rate=16000:duration=4"};
        args << "-map"
             << "0:v"
             << "-map"
             << "2:a" << NumberedEncoding() << "-c:a"
             << "aac" << front << "-map"
             << "1:v" << NumberedEncoding() << rear;
        RunTool("ffmpeg", args);
        for (const char* name : kClipNames) {
            kuvcard::ImportSpec recipe;
            recipe.name = name;
            recipe.front = front.toStdString();
            recipe.rear = rear.toStdString();
            kuv::Recording r;
            std::string note;
            EXPECT_EQ(kuvcard::ImportRecording(recipe, r, note), "");
            kuvcard::SynthSpec drive;
            drive.seconds = 4;
            drive.driveOffset = 300; // a stretch of the drive where the car moves
            r.gps = kuvcard::SynthGps(drive, r.startTime);
            EXPECT_EQ(kuv::AddRecording(folder, r), "");
            recordings.push_back(std::move(r));
        }
        // The same card with a fourth recording of smaller pictures at 15:30:14.
        mixedFolder = dir.path().toStdString() + "/mixed";
        QDir().mkpath(QString::fromStdString(mixedFolder));
        QFile::copy(QString::fromStdString(folder + "/" + kuv::kStoreFileName),
                    QString::fromStdString(mixedFolder + "/" + kuv::kStoreFileName));
        const QString small = dir.path() + "/small.mp4";
        RunTool("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                      NumberedPictures(false, "160x120")}
                              << NumberedEncoding() << small);
        kuvcard::ImportSpec recipe;
        recipe.name = "20161231_153014_N.avi";
        recipe.front = small.toStdString();
        kuv::Recording r;
        std::string note;
        EXPECT_EQ(kuvcard::ImportRecording(recipe, r, note), "");
        EXPECT_EQ(kuv::AddRecording(mixedFolder, r), "");

        // The same card with a fourth recording of the front camera only at 15:30:14.
        oneCameraFolder = dir.path().toStdString() + "/onecamera";
        QDir().mkpath(QString::fromStdString(oneCameraFolder));
        QFile::copy(QString::fromStdString(folder + "/" + kuv::kStoreFileName),
                    QString::fromStdString(oneCameraFolder + "/" + kuv::kStoreFileName));
        kuvcard::ImportSpec frontOnly;
        frontOnly.name = "20161231_153014_N.avi";
        frontOnly.front = front.toStdString();
        kuv::Recording f;
        EXPECT_EQ(kuvcard::ImportRecording(frontOnly, f, note), "");
        EXPECT_EQ(kuv::AddRecording(oneCameraFolder, f), "");
    }

    std::string mixedFolder;
    std::string oneCameraFolder;
};

} // namespace tovra::test
