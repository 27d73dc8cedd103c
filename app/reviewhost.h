// What the footage review tools and the clip marks see of the main window: the widgets they
// draw over, what plays, the position and the moves of it, what is chosen and the lists.
// Nothing else of the window is theirs to touch.
//
// Threads: UI thread. The main window owns its host and outlives the tools.
#pragma once

#include "app/windowvalues.h"
#include "catalogue/recordingcatalogue.h"
#include "catalogue/recordinglists.h"
#include "export/gpsexport.h"
#include "playback/orientation.h"
#include "playback/regional.h"
#include "privacy/boxstore.h"

#include <QString>

#include <cstdint>
#include <vector>

class QWidget;

namespace tovra
{

class BBMapDlg;
class KuvBinding;
class CBitmapSlider;
class CGraphStatic;
class CSkinListCtrl;

// The widgets the tools lay their marks over and watch for right clicks; null where the
// window has none.
struct ReviewSurfaces {
    std::vector<QWidget*> videoPanels;
    CGraphStatic* gsensorGraph = nullptr;
    CBitmapSlider* position = nullptr;
    BBMapDlg* map = nullptr;
    CSkinListCtrl* dateList = nullptr;
    CSkinListCtrl* hourList = nullptr;
    CSkinListCtrl* fileList = nullptr;
};

class ReviewHost
{
public:
    virtual ~ReviewHost() = default;

    // The window: it owns the tools' menus and windows, and its keys are theirs too.
    virtual QWidget* owner() const = 0;
    virtual ReviewSurfaces surfaces() const = 0;
    virtual int ShowNotify(const QString& title, const QString& message, int withCancel,
                           int format) = 0;

    // What plays, and what was read for it.
    virtual const NowPlaying& nowPlaying() const = 0;
    virtual const GsensorTrack& gsensorTrack() const = 0;
    virtual const GpsTrack& gpsTrack() const = 0;
    virtual const OrientationSettings& orientation() const = 0;
    virtual const RegionalSettings& regional() const = 0;

    // The position in the open recording (ms) and its moves; after a move the slider, the
    // elapsed time, GPS and G-sensor follow.
    virtual int64_t PositionMs() const = 0;
    virtual int VideoChannelCount() const = 0;
    virtual void Seek(int32_t ms) = 0;
    // One frame forward (+1) or back (-1); false when nothing moved.
    virtual bool StepFrame(int direction) = 0;
    virtual void SetPlaybackSpeed(double speed) = 0;
    // Opens a recording of the listed day (choosing its hour) and seeks it to ms once it
    // plays, at once when it plays already; false when the lists do not hold it.
    virtual bool OpenAt(const QString& name, int32_t ms) = 0;

    // What is chosen and the lists.
    virtual const Selection& selection() const = 0;
    virtual KindMask kindMask() const = 0;
    virtual const RecordingLists& lists() const = 0;
    // The number of recordings the card lists (0 without a card).
    virtual int RecordingCount() const = 0;
    // The file rows of a date row over all its hours, with the kinds ticked now.
    virtual ListRows DayRows(int dateRow) const = 0;
    // The GPS track of a recording of the card, on the camera's clock.
    virtual RecordingTrack ReadTrack(const QString& name) = 0;
    // The container library the card is read through; null where there is none, and while
    // the lists show no card the library has read (its last open failed, or the card was
    // pulled): the library then still holds an earlier card, which is not the one shown.
    virtual KuvBinding* library() const { return nullptr; }
    // The viewer's folder of blur boxes, and whether the user turned the blur on for the
    // stills and reports.
    virtual privacy::BoxStore boxStore() const { return {}; }
    virtual bool blurOn() const { return false; }
};

} // namespace tovra
