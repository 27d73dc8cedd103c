// A window with the two video panels of the main window and a player bound to them.
#pragma once

#include "playback/mediaplayer.h"
#include "playback/videopanel.h"
#include "support/clips.h"
#include "support/waitfor.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace tovra::test
{

struct PlayerWindow {
    QWidget window;
    VideoPanel* panel1 = new VideoPanel(&window);
    VideoPanel* panel2 = new VideoPanel(&window);
    std::unique_ptr<MediaPlayer> player;

    PlayerWindow()
    {
        // No sound device in a test run.
        setenv("TOVRA_AUDIO_SINK", "fakesink", 0);
        panel1->setObjectName("1148");
        panel2->setObjectName("1149");
        window.resize(660, 260);
        panel1->setGeometry(0, 0, 320, 240);
        panel2->setGeometry(330, 0, 320, 240);
        player = std::make_unique<MediaPlayer>();
        player->Bind(2, panel1, panel2);
    }

    // Opens the clip (or card recording) and waits until every built channel has its first
    // picture.
    bool OpenAndCue(const MediaSource& path)
    {
        if (!player->Open(path, 0, -1))
            return false;
        const int channels = std::min(2, player->GetVideoChannelCount());
        return WaitFor([&] {
            for (int k = 0; k < channels; ++k)
                if (player->FramesDelivered(k) == 0)
                    return false;
            return true;
        });
    }

    // Waits until a seek has settled and a new picture of channel 0 came after it.
    bool Settle(std::uint64_t framesBefore)
    {
        return WaitFor([&] { return player->FramesDelivered(0) > framesBefore; }) && WaitFor([&] {
                   const auto a = player->GetPositionMs();
                   QCoreApplication::processEvents();
                   QThread::msleep(30);
                   return player->GetPositionMs() == a;
               });
    }
};

// The colour of image at the fractions fx, fy of its width and height.
inline QColor Pixel(const QImage& image, double fx, double fy)
{
    return image.pixelColor(static_cast<int>(image.width() * fx),
                            static_cast<int>(image.height() * fy));
}

// The numbers channels 1 and 2 show.
inline std::pair<int, int> Shown(MediaPlayer& player)
{
    QImage front, rear;
    player.GrabFrame(0, front);
    player.GrabFrame(1, rear);
    return {PictureNumber(front, false), PictureNumber(rear, true)};
}

// Waits until both channels show picture n (the pictures arrive on the streaming threads),
// then gives the streaming threads a moment more: a channel that moves on past the picture
// afterwards shows too.
inline std::pair<int, int> SettledOn(MediaPlayer& player, int n)
{
    WaitFor([&] { return Shown(player) == std::pair(n, n); });
    WaitFor([] { return false; }, 150);
    return Shown(player);
}

} // namespace tovra::test
