// The clip window: a stretch of the day's recordings saved as one MP4. It shows the stretch
// (from, to, length and the recordings it takes), offers the channels, the form (as
// recorded, or with the stamp and encoded again), the sound and the blur of faces and plates
// (the stamped form only: the boxes the user keeps in the viewer's box folder), asks for the file
// and runs the export behind a progress window with a cancel button. The window is not modal; the
// viewer goes on playing meanwhile. The result is told through the notice function.
//
// Threads: UI thread. The export itself runs on the progress window's worker.
#pragma once

#include "clip/clip.h"
#include "clip/clipplan.h"
#include "privacy/boxstore.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tovra
{

class ClipProgress;

// The four lines of the stretch as the window shows them.
struct ClipStretchTexts {
    QString from, to, length, recordings;
};

class ClipDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 464;

    // The file chooser (owner, suggested path, filter): the chosen path or empty.
    using ChooseFile =
        std::function<QString(QWidget* owner, const QString& suggested, const QString& filter)>;
    // How the result is told: a title and a message.
    using Tell = std::function<void(const QString& title, const QString& message)>;

    // The stretch [fromMs, toMs) on the camera's clock, of the recordings of card; the
    // camera's offset from UTC as the clip engine takes it (ClipRequest).
    ClipDialog(QWidget* parent, std::shared_ptr<const CardSeam> card, int64_t fromMs, int64_t toMs,
               int cameraUtcOffsetMinutes, bool cameraUtcOffsetSet);
    ~ClipDialog() override;

    static QString Title();

    const ClipStretchTexts& texts() const { return m_texts; }
    // False when the stretch holds no recording (the window then says why).
    bool HasStretch() const { return !m_pieces.empty(); }

    void SetChannels(clip::Channels channels);
    void SetStamp(bool stamp);
    void SetSound(bool sound);
    // Ticks the blur; only the stamped form can take it.
    void SetBlur(bool blur);
    clip::Channels channels() const;
    bool stamp() const;
    bool blur() const;
    // The viewer's box folder the blur takes each recording's boxes from; they are read on
    // the export's worker.
    void setBoxStore(privacy::BoxStore store) { m_boxStore = std::move(store); }
    QCheckBox* BlurBox() const { return m_blur; }
    QString BlurNote() const;

    void setChooseFile(ChooseFile choose) { m_choose = std::move(choose); }
    void setTell(Tell tell) { m_tell = std::move(tell); }
    // Where the file chooser starts when that folder exists (the last clip's folder).
    void setStartFolder(const QString& folder) { m_startFolder = folder; }

    // Asks for the file and starts the export; false when nothing started.
    bool Save();
    // Starts the export into path (".mp4" added when missing); false when nothing started.
    bool StartExport(QString path);
    // The export running now, or null.
    ClipProgress* progress() const;
    // The last export's result, once it has ended.
    const std::optional<clip::ClipResult>& lastResult() const { return m_result; }
    // Where the file chooser starts: the start folder, else the user's videos folder, else
    // the home folder.
    QString SuggestedPath() const;

    QPushButton* SaveButton() const { return m_save; }

Q_SIGNALS:
    void exportEnded();
    // A clip was saved into path.
    void saved(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Finished(const clip::ClipResult& result);
    void FollowForm();

    std::shared_ptr<const CardSeam> m_card;
    int64_t m_fromMs, m_toMs;
    int m_utcOffsetMinutes;
    bool m_utcOffsetSet;
    std::vector<clip::Piece> m_pieces;
    std::string m_planError;
    ClipStretchTexts m_texts;
    QButtonGroup* m_channels;
    QRadioButton* m_asRecorded;
    QRadioButton* m_stamped;
    QCheckBox* m_sound;
    QCheckBox* m_blur;
    QLabel* m_blurNote;
    privacy::BoxStore m_boxStore;
    QPushButton* m_save;
    QPushButton* m_close;
    QPointer<ClipProgress> m_progress;
    QString m_savingTo; // the file of the export under way
    QString m_startFolder;
    std::optional<clip::ClipResult> m_result;
    ChooseFile m_choose;
    Tell m_tell;
};

} // namespace tovra
