/*
 * Lays out a fixed-size window for a stretch of recordings and turns its choices into one clip
 * export. The constructor plans the stretch into pieces, which supply the texts shown and decide
 * whether anything can be saved. FollowForm then keeps channels and blur in step with the chosen
 * form. Save asks for a path and hands over to StartExport, which builds the request, hides this
 * window and starts a progress window. That window's finished signal leads to Finished, which
 * tells the result and closes this window, or shows it again after a failure or a stop. A non-null
 * m_progress marks an export under way and blocks a second one.
 */
#include "app/clipdialog.h"

#include "app/clipprogress.h"
#include "app/clipwords.h"
#include "clip/clipblur.h"
#include "skin/notifydlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

#include <cstdio>

namespace tovra
{

// Off by default; QT_LOGGING_RULES="tovra.clip=true" turns it on.
namespace
{
Q_LOGGING_CATEGORY(lcClip, "tovra.clip", QtCriticalMsg)
}
namespace
{

constexpr int kTitleHeight = 30;
constexpr int kLeft = 24;
constexpr int kValueLeft = 110;
const QColor kTitleStrip{0x73, 0x7b, 0xa5};

// The chooser used until setChooseFile replaces it. It blocks until the user answers and returns
// an empty string on cancel, which Save takes as "do not start". As a free function it borrows the
// dialog's tr for its translation context.
QString DefaultChooseFile(QWidget* owner, const QString& suggested, const QString& filter)
{
    return QFileDialog::getSaveFileName(owner, ClipDialog::tr("클립을 저장할 파일"), suggested,
                                        filter);
}

// Rounds to the nearest second, then writes m:ss, or h:mm:ss from one hour on. 75,600 ms gives 76
// s and "1:16". 3,725,400 ms gives 3725 s: minSec is "2:05", padded to five characters as "02:05",
// so the result is "1:02:05". Because rounding comes first, 3,599,500 ms already reads "1:00:00".
QString LengthText(int64_t ms)
{
    const int64_t s = (ms + 500) / 1000;
    const QString minSec = QStringLiteral("%1:%2").arg(s / 60 % 60).arg(s % 60, 2, 10, QChar('0'));
    return s >= 3600 ? QStringLiteral("%1:%2").arg(s / 3600).arg(minSec, 5, QChar('0')) : minSec;
}

// Makes a black, wrapping text at a fixed place; the owner deletes it as its child. Plain text
// format keeps Qt from reading markup in a value. Text that needs more room than the rectangle is
// cut off, so a longer wording needs a taller one.
QLabel* Label(QWidget* owner, const QString& text, QRect where, bool bold = false, int px = 13)
{
    auto* label = new QLabel(text, owner);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(px);
    font.setBold(bold);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #000000; background: transparent;"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(where);
    return label;
}

// Builds a radio button or a check box with the same look; the style sheet names both classes, so
// one template serves both. The disabled colours matter here, since FollowForm greys out choices
// that the current form cannot take.
template <class Button>
Button* Choice(QWidget* owner, const QString& text, QRect where)
{
    auto* button = new Button(text, owner);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral(
        "QRadioButton, QCheckBox { color: #000000; background: transparent; spacing: 7px; }"
        "QRadioButton:disabled, QCheckBox:disabled { color: #a08c7c; }"
        "QRadioButton::indicator, QCheckBox::indicator { width: 11px; height: 11px;"
        " border: 1px solid #5a5f66; background: #ffffff; }"
        "QRadioButton::indicator { border-radius: 6px; }"
        "QRadioButton::indicator:checked, QCheckBox::indicator:checked { background: #737ba5;"
        " border: 3px solid #ffffff; outline: 1px solid #5a5f66; width: 7px; height: 7px; }"
        "QRadioButton::indicator:disabled, QCheckBox::indicator:disabled {"
        " border-color: #c0b0a0; background: #f3e4d6; }"));
    button->setGeometry(where);
    return button;
}

} // namespace

QString ClipDialog::Title()
{
    return tr("클립 저장");
}

// Plans the stretch once and places the widgets from top to bottom, with y as the running
// position. The asked range is kept beside the pieces because the export request carries the range
// itself.
ClipDialog::ClipDialog(QWidget* parent, std::shared_ptr<const CardSeam> card, int64_t fromMs,
                       int64_t toMs, int cameraUtcOffsetMinutes, bool cameraUtcOffsetSet)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_card(std::move(card)),
      m_fromMs(fromMs), m_toMs(toMs), m_utcOffsetMinutes(cameraUtcOffsetMinutes),
      m_utcOffsetSet(cameraUtcOffsetSet), m_channels(new QButtonGroup(this)),
      m_choose(DefaultChooseFile)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(Title());
    setFixedSize(kWidth, kHeight);

    // With no card the pieces stay empty, so the window takes the same path as for a stretch
    // without recordings: a notice in place of the rows and a disabled save button.
    if (m_card)
        m_pieces = clip::PlanPieces(*m_card, fromMs, toMs, m_planError);
    if (!m_pieces.empty()) {
        // A piece's fromMs and toMs count from the start of its own recording, so StartMs() is
        // added to get a moment on the clock. The texts thus show what the pieces cover, which can
        // be narrower than the range asked for.
        const int64_t first = m_pieces.front().StartMs() + m_pieces.front().fromMs;
        const int64_t last = m_pieces.back().StartMs() + m_pieces.back().toMs;
        // The length sums the pieces instead of subtracting first from last, so gaps between
        // recordings do not count. Two pieces of 60 s with 30 s between them give 2:00, not 2:30.
        int64_t length = 0;
        for (const clip::Piece& p : m_pieces)
            length += p.toMs - p.fromMs;
        m_texts.from = QString::fromStdString(clip::MomentText(first));
        m_texts.to = QString::fromStdString(clip::MomentText(last));
        m_texts.length = LengthText(length);
        m_texts.recordings = QString::number(m_pieces.size());
    }

    int y = kTitleHeight + 10;
    Label(this, tr("구간"), QRect(kLeft - 8, y, 200, 20), true);
    y += 22;
    if (m_pieces.empty()) {
        Label(this, tr("이 구간에는 녹화가 없습니다."), QRect(kLeft, y, kWidth - 2 * kLeft, 20));
        // Takes the height of the four rows of the other branch, so that everything below sits at
        // the same place in both cases.
        y += 4 * 20;
    } else {
        const std::pair<QString, QString> rows[] = {{tr("시작"), m_texts.from},
                                                    {tr("끝"), m_texts.to},
                                                    {tr("길이"), m_texts.length},
                                                    {tr("녹화 수"), m_texts.recordings}};
        for (const auto& [name, value] : rows) {
            Label(this, name, QRect(kLeft, y, kValueLeft - kLeft, 20));
            Label(this, value, QRect(kValueLeft, y, kWidth - kValueLeft - kLeft, 20), true);
            y += 20;
        }
    }

    y += 8;
    Label(this, tr("채널"), QRect(kLeft - 8, y, 200, 20), true);
    y += 22;
    const std::pair<QString, clip::Channels> channels[] = {
        {tr("전방"), clip::Channels::Front},
        {tr("후방"), clip::Channels::Rear},
        {tr("전방과 후방 나란히"), clip::Channels::Side},
        {tr("전방에 후방을 작게"), clip::Channels::Pip}};
    // Two columns and two rows: i = 3 lands at column 1, row 1, which is x = 224 and y + 24. The
    // enum value serves as the button's id, so channels() can cast the checked id straight back
    // and FollowForm can find a button by its channel choice.
    for (int i = 0; i < 4; ++i) {
        auto* b = Choice<QRadioButton>(
            this, channels[i].first,
            QRect(kLeft + (i % 2) * 200, y + (i / 2) * 24, i % 2 ? 220 : 196, 22));
        m_channels->addButton(b, int(channels[i].second));
    }
    m_channels->button(int(clip::Channels::Front))->setChecked(true);
    y += 2 * 24 + 8;

    Label(this, tr("형식"), QRect(kLeft - 8, y, 200, 20), true);
    y += 22;
    m_asRecorded = Choice<QRadioButton>(this, tr("녹화된 그대로"), QRect(kLeft, y, 400, 22));
    Label(this,
          tr("다시 인코딩하지 않습니다. 시작 앞과 끝 뒤의 키 프레임에서 자르며, 한 채널만 "
             "저장합니다."),
          QRect(kLeft + 22, y + 22, kWidth - 2 * kLeft - 22, 32), false, 12);
    y += 58;
    m_stamped = Choice<QRadioButton>(this, tr("스탬프 넣기 (날짜와 시간, 속도, 위치)"),
                                     QRect(kLeft, y, 400, 22));
    Label(this, tr("왼쪽 아래에 스탬프를 넣고 프레임 단위로 잘라 다시 인코딩합니다."),
          QRect(kLeft + 22, y + 22, kWidth - 2 * kLeft - 22, 32), false, 12);
    y += 62;
    // Radio buttons with one parent exclude each other by default. Separate groups keep the choice
    // of form from clearing the choice of channel.
    auto* forms = new QButtonGroup(this);
    forms->addButton(m_asRecorded);
    forms->addButton(m_stamped);
    m_asRecorded->setChecked(true);
    // FollowForm also uses the blur box and its note, which are made further down. Nothing may
    // toggle m_stamped before they exist; the explicit call at the end of the constructor sets the
    // first state.
    connect(m_stamped, &QAbstractButton::toggled, this, [this] { FollowForm(); });

    m_sound = Choice<QCheckBox>(this, tr("소리 넣기"), QRect(kLeft, y, 180, 22));
    m_sound->setChecked(true);
    m_blur = Choice<QCheckBox>(this, tr("얼굴·번호판 흐리게"), QRect(kLeft + 200, y, 220, 22));
    m_blurNote =
        Label(this, {}, QRect(kLeft + 222, y + 22, kWidth - kLeft - 222 - 8, 20), false, 12);

    m_save = new QPushButton(tr("저장..."), this);
    m_close = new QPushButton(tr("닫기"), this);
    m_save->setGeometry(kWidth / 2 - 116, kHeight - 44, 110, 30);
    m_close->setGeometry(kWidth / 2 + 6, kHeight - 44, 110, 30);
    m_save->setEnabled(!m_pieces.empty());
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { Save(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    FollowForm();
    CentreOnScreen(this, parent);
}

ClipDialog::~ClipDialog() = default;

ClipProgress* ClipDialog::progress() const
{
    return m_progress.data();
}

// Brings the other choices into line with the form. It runs at construction and whenever m_stamped
// toggles, so SetStamp takes effect here as a click does.
void ClipDialog::FollowForm()
{
    // As recorded, the pictures are copied as they are: one camera only.
    const bool stamped = m_stamped->isChecked();
    for (clip::Channels c : {clip::Channels::Side, clip::Channels::Pip})
        m_channels->button(int(c))->setEnabled(stamped);
    // Disabling a radio button does not uncheck it, so a checked Side or Pip has to be moved to
    // Front by hand. Otherwise channels() would go on returning a choice the form cannot take.
    if (!stamped && channels() != clip::Channels::Front && channels() != clip::Channels::Rear)
        m_channels->button(int(clip::Channels::Front))->setChecked(true);
    // The stored pictures are copied untouched as recorded: nothing of them can be hidden.
    m_blur->setEnabled(stamped);
    // The tick is dropped, not remembered: going back to the stamped form leaves the blur off
    // until it is ticked again.
    if (!stamped)
        m_blur->setChecked(false);
    m_blurNote->setText(BlurNote());
}

QString ClipDialog::BlurNote() const
{
    return m_stamped->isChecked() ? tr("그려 두거나 찾은 영역을 흐리게 합니다.")
                                  : tr("녹화된 그대로는 흐리게 할 수 없습니다.");
}

// Ignored while the recorded form is chosen, so a caller that wants blur calls SetStamp(true)
// first.
void ClipDialog::SetBlur(bool blur)
{
    if (m_blur->isEnabled())
        m_blur->setChecked(blur);
}

bool ClipDialog::blur() const
{
    return m_blur->isEnabled() && m_blur->isChecked();
}

// A choice whose button is disabled or absent is ignored. Side and Pip therefore need
// SetStamp(true) before this call.
void ClipDialog::SetChannels(clip::Channels channels)
{
    if (QAbstractButton* b = m_channels->button(int(channels)); b && b->isEnabled())
        b->setChecked(true);
}

void ClipDialog::SetStamp(bool stamp)
{
    (stamp ? m_stamped : m_asRecorded)->setChecked(true);
}

void ClipDialog::SetSound(bool sound)
{
    m_sound->setChecked(sound);
}

clip::Channels ClipDialog::channels() const
{
    return clip::Channels(m_channels->checkedId());
}

bool ClipDialog::stamp() const
{
    return m_stamped->isChecked();
}

// Tries the start folder, then the videos folder, then home. Emptiness is tested apart from
// existence because QDir takes an empty path as the current directory, which exists. The name
// comes from the start text without its separators: a time of 10:20:30 becomes 102030, and a space
// becomes an underscore.
QString ClipDialog::SuggestedPath() const
{
    QString folder = m_startFolder;
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // A videos folder that was never made (or was removed) is no place to start in.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString stem = m_texts.from.isEmpty()
                             ? QStringLiteral("clip")
                             : QStringLiteral("clip_") +
                                   QString(m_texts.from).remove('-').remove(':').replace(' ', '_');
    return folder + '/' + stem + QStringLiteral(".mp4");
}

// Tests before asking, so that no chooser opens when nothing could start. StartExport tests again,
// as it can be called directly and the chooser may have let other events run meanwhile.
bool ClipDialog::Save()
{
    if (m_pieces.empty() || m_progress)
        return false;
    const QString path = m_choose(this, SuggestedPath(), tr("MP4 동영상 (*.mp4)"));
    if (path.isEmpty())
        return false;
    return StartExport(path);
}

bool ClipDialog::StartExport(QString path)
{
    if (m_pieces.empty() || m_progress || path.isEmpty())
        return false;
    // The suffix test ignores case: "trip.MP4" stays as it is, while "trip.v2" becomes
    // "trip.v2.mp4".
    if (QFileInfo(path).suffix().compare(QStringLiteral("mp4"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".mp4");
    clip::ClipRequest request;
    request.card = m_card;
    request.fromMs = m_fromMs;
    request.toMs = m_toMs;
    request.channels = channels();
    request.stamp = stamp();
    request.sound = m_sound->isChecked();
    request.output = QFile::encodeName(path).toStdString();
    m_savingTo = path;
    request.cameraUtcOffsetMinutes = m_utcOffsetMinutes;
    request.noFrontCaption = NoFrontPictureCaption().toStdString();
    request.noRearCaption = NoRearPictureCaption().toStdString();
    request.cameraUtcOffsetSet = m_utcOffsetSet;
    // Without this the request's blur keeps its default. blur() also requires the box to be
    // enabled, so a recorded-form export does not get one.
    if (blur())
        request.blur = clip::BlurOfStore(m_boxStore);
    m_result.reset();
    // Owned by this dialog as a child, but it deletes itself when done; the QPointer then turns
    // null and a new export may start. The signal is connected before Start so that the end cannot
    // be missed.
    m_progress = new ClipProgress(this, std::move(request));
    connect(m_progress, &ClipProgress::finished, this, &ClipDialog::Finished);
    hide();
    m_progress->Start();
    return true;
}

// Runs from the progress window's signal, while m_progress is still set, so a Save or StartExport
// from the notice or a signal handler here returns false. The result is stored first, so
// lastResult() is ready for those handlers.
void ClipDialog::Finished(const clip::ClipResult& result)
{
    m_result = result;
    // A stop by the user is told apart from a failure. The failure's warning is also below the
    // category's critical threshold, so it too stays silent until logging is turned on.
    if (result.ok)
        qCInfo(lcClip, "clip saved %lld ms ", static_cast<long long>(result.durationMs));
    else if (result.cancelled)
        qCInfo(lcClip, "clip stopped ");
    else
        qCWarning(lcClip, "clip failed %s ", result.error.c_str());
    for (const clip::Omission& o : result.omissions)
        qCInfo(lcClip, "clip left out %s %d %lld ms ", o.recording.c_str(), int(o.reason),
               static_cast<long long>(o.ms));
    QString message = ClipAnswerWords(result);
    if (result.ok) {
        message += QStringLiteral("\r\n") + m_savingTo;
        // A former clip's track under the new clip's name would have passed for its own.
        if (!result.removedGpx.empty())
            message += QStringLiteral("\r\n") +
                       tr("이 구간에는 GPS 기록이 없어, 같은 이름의 이전 경로 파일 %1 을(를) "
                          "지웠습니다.")
                           .arg(QFileInfo(QFile::decodeName(result.removedGpx.c_str())).fileName());
        if (!result.gpxNote.empty())
            message += QStringLiteral("\r\n") +
                       tr("이 구간에는 GPS 기록이 없지만, 같은 이름의 경로 파일은 지우지 "
                          "않았습니다: %1")
                           .arg(QString::fromLocal8Bit(result.gpxNote.c_str()));
    }
    if (m_tell)
        m_tell(Title(), message);
    // saved comes before exportEnded, and exportEnded comes for each outcome. After a failure or a
    // stop the window returns with the user's choices as they were, ready for another try.
    if (result.ok)
        Q_EMIT saved(m_savingTo);
    Q_EMIT exportEnded();
    if (result.ok)
        close();
    else
        show();
}

// The window has no system frame, so the title strip and border are drawn here.
// WA_OpaquePaintEvent means Qt does not clear the background first, hence the fill of the whole
// rectangle. The border is drawn one pixel smaller because drawRect's outline reaches one pixel
// past the given width and height.
void ClipDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 224, 196));
    p.fillRect(QRect(0, 0, width(), kTitleHeight), kTitleStrip);
    p.setPen(QColor(90, 90, 90));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(QColor(255, 255, 255));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(10, 0, width() - 20, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter, Title());
}

} // namespace tovra
