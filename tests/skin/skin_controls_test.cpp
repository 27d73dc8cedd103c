// The skinned button, slider, label and off-screen surface, driven by synthetic input and
// checked on rendered pixels.
#include "messagesink.h"
#include "res/resources.h"
#include "skin/bitmapslider.h"
#include "skin/memdc.h"
#include "skin/skinbutton.h"
#include "skin/skintext.h"
#include "skin/tpstatic.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using tovra::test::Message;
using tovra::test::MessageSink;

namespace
{

// Drives the skinned controls with synthetic mouse, key and leave events, then compares their
// state, posted messages and pixels with the pictures that SkinImage returns. Button and slider
// tests start from a fresh fixture whose SetUp assigns the pictures and then waits until the
// window is exposed. The slider's parent is a MessageSink, so what the slider posts collects there
// until Take() drains it. The label and surface tests show no window: they grab a widget or paint
// into a QImage, and Gradient() gives some of them a background whose colours tell where a pixel
// came from.
struct ButtonFixture : ::testing::Test {
    QWidget window;
    // Owned by the window through Qt's parent link, so nothing deletes it here. The window must be
    // declared first because this initializer takes its address.
    CSkinButton* button = new CSkinButton(&window, 1006);

    void SetUp() override
    {
        window.resize(200, 200);
        button->setGeometry(50, 50, 63, 59);
        // The first four numbers are the normal, pressed, hover and disabled pictures; the seventh
        // argument is the draw mode. The pictures are 63 by 59, the size set on the line above.
        button->SetStateBitmaps(296, 298, 297, 299, 0, 0, 2, 0, 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A focused button would report the Focus look, and the tests expect Normal as the
        // starting look.
        button->clearFocus();
        // Start from a pointer outside the button, so the first move over it counts.
        QTest::mouseMove(&window, QPoint(5, 5));
    }
};

TEST_F(ButtonFixture, HoverStartsOnMoveAndEndsOnLeave)
{
    EXPECT_EQ(button->CurrentLook(), CSkinButton::Look::Normal);
    QTest::mouseMove(button, QPoint(30, 30));
    EXPECT_TRUE(button->Hovering());
    EXPECT_EQ(*button->CurrentPicture(), SkinImage(297));
    // The pointer never really leaves the button here, so the Leave event is made by hand.
    // sendEvent delivers it before returning, which lets the event live on the stack.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->Hovering());
    EXPECT_EQ(*button->CurrentPicture(), SkinImage(296));
}

// While the mouse button is held, the look follows the pointer: x = 120 lies outside the 63 pixel
// wide button and shows Normal, and coming back to x = 31 shows Pressed again.
TEST_F(ButtonFixture, DraggingOffShowsReleasedAndReleasingOutsideSendsNoClick)
{
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(button->CurrentLook(), CSkinButton::Look::Pressed);
    EXPECT_FALSE(button->Hovering());
    QTest::mouseMove(button, QPoint(120, 30));
    EXPECT_EQ(button->CurrentLook(), CSkinButton::Look::Normal);
    QTest::mouseMove(button, QPoint(31, 30));
    EXPECT_EQ(button->CurrentLook(), CSkinButton::Look::Pressed);
    QTest::mouseMove(button, QPoint(120, 30));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(120, 30));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(button->PressedByMouse());

    // A full click inside proves that the spy is connected and that the cancelled press left the
    // button usable.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ButtonFixture, CheckedStaysPressedUntilTheOwnerClearsIt)
{
    button->SetCheck(true);
    // The click must not toggle the check: it stays 1 until SetCheck(false) is called.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(button->GetCheck(), 1);
    EXPECT_EQ(button->CurrentLook(), CSkinButton::Look::Pressed);
    button->SetCheck(false);
    EXPECT_EQ(button->GetCheck(), 0);
    // Only Pressed is ruled out, because after the click the pointer still rests on the button and
    // the look may be another one than Normal.
    EXPECT_NE(button->CurrentLook(), CSkinButton::Look::Pressed);
}

TEST_F(ButtonFixture, OnlyANormalPictureServesEveryState)
{
    // A picture number of 0 leaves that state without a picture of its own, and the normal picture
    // is then used for it.
    button->SetStateBitmaps(296, 0, 0, 0, 0, 0, 2, 0, 0);
    const QImage normal = SkinImage(296);
    QTest::mouseMove(button, QPoint(30, 30));
    // Without this the next check could pass on the normal look alone, with the hover fallback
    // never tried.
    ASSERT_TRUE(button->Hovering());
    ASSERT_NE(button->CurrentPicture(), nullptr);
    EXPECT_EQ(*button->CurrentPicture(), normal);
    button->setEnabled(false);
    ASSERT_NE(button->CurrentPicture(), nullptr);
    EXPECT_EQ(*button->CurrentPicture(), normal);
}

TEST_F(ButtonFixture, DrawModeIsHeldBetweenZeroAndTwo)
{
    // Values outside the range are moved to the nearer end: -3 becomes 0 and 7 becomes 2.
    const std::pair<short, short> cases[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 2}, {7, 2}};
    for (auto [given, kept] : cases) {
        button->SetStateBitmaps(296, 298, 297, 299, 0, 0, given, 0, 0);
        EXPECT_EQ(button->DrawMode(), kept) << given;
    }
}

TEST_F(ButtonFixture, TiledPictureCoversALargerButton)
{
    // 126 is twice the picture's width of 63, so pixel 93 falls in the second tile at 93 - 63 = 30
    // and must equal the picture's pixel 30.
    button->resize(126, 59);
    const QImage shot = button->grab().toImage();
    const QImage picture = SkinImage(296);
    EXPECT_EQ(shot.pixel(63 + 30, 30), picture.pixel(30, 30));
}

struct SliderFixture : ::testing::Test {
    MessageSink window;
    CBitmapSlider* slider = new CBitmapSlider(&window, 1051);

    void SetUp() override
    {
        window.resize(300, 100);
        slider->move(20, 20);
        ASSERT_TRUE(slider->SetChannelBitmaps(207, 208, false));
        ASSERT_TRUE(slider->SetThumbBitmaps(351, 352, true, kMaskKey));
        // Keeps the focus rectangle out of the rendered pixels that later tests compare with the
        // pictures.
        slider->DrawFocusRect(false);
        slider->SetRange(0, 10);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    std::vector<Message> Take()
    {
        // Posted messages wait in the event queue, so they are delivered first; otherwise the
        // returned list would miss what the last input caused. The sink is then emptied, so a
        // second call returns only newer messages.
        QCoreApplication::sendPostedEvents();
        auto out = window.messages;
        window.messages.clear();
        return out;
    }
};

TEST_F(SliderFixture, TakesTheChannelPictureSize)
{
    EXPECT_EQ(slider->size(), QSize(101, 14));
}

TEST_F(SliderFixture, KeysMoveAndAlwaysPostSliderMoved)
{
    // Steps are 1 for arrows and the page size for page keys, held within 0 to 10: 8 + 4 stops at
    // 10 and 2 - 4 at 0. The last two cases start at an end and do not move, yet still expect a
    // message.
    struct Case {
        int start;
        Qt::Key key;
        int pos;
    };
    slider->SetPageSize(4);
    const Case cases[] = {
        {5, Qt::Key_Right, 6},  {5, Qt::Key_Down, 6},     {5, Qt::Key_Left, 4},
        {5, Qt::Key_Up, 4},     {5, Qt::Key_PageDown, 9}, {8, Qt::Key_PageDown, 10},
        {2, Qt::Key_PageUp, 0}, {5, Qt::Key_Home, 0},     {5, Qt::Key_End, 10},
        {10, Qt::Key_End, 10},  {0, Qt::Key_Left, 0},
    };
    for (const auto& c : cases) {
        slider->SetPos(c.start);
        // Drops whatever is pending, so that the comparison below sees only the message of this
        // key press.
        Take();
        QTest::keyClick(slider, c.key);
        EXPECT_EQ(slider->GetPos(), c.pos) << c.start << " key " << c.key;
        EXPECT_EQ(Take(), (std::vector<Message>{{WM_SLIDER_MOVED, 1051, c.pos}}))
            << c.start << " key " << c.key;
    }
    // A key that does not move the slider posts nothing, unlike a moving key pressed at an end.
    QTest::keyClick(slider, Qt::Key_A);
    EXPECT_TRUE(Take().empty());
}

// At position 0 the thumb covers roughly the first 10 pixels, so a press at 77 misses it. The
// position changes already on the press, reported as moving; the release then reports moved.
TEST_F(SliderFixture, ClickAwayFromTheThumbJumpsThere)
{
    slider->SetPos(0);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(77, 7));
    EXPECT_TRUE(slider->Dragging());
    EXPECT_EQ(slider->GetPos(), 7); // (77 - 5) / 91 * 10 = 7.9, truncated
    EXPECT_EQ(Take(), (std::vector<Message>{{WM_SLIDER_MOVING, 1051, 7}}));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(77, 7));
    EXPECT_EQ(Take(), (std::vector<Message>{{WM_SLIDER_MOVED, 1051, 7}}));
}

TEST_F(SliderFixture, GrabbingTheThumbKeepsTheOffset)
{
    slider->SetPos(5); // thumb centre at 50
    // Pixel 52 is on the thumb, 2 right of its centre. The press must not recompute the position
    // from the centre: (50 - 5) / 91 * 10 = 4.9 would truncate to 4 and shift the value.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(52, 7));
    EXPECT_EQ(slider->GetPos(), 5);
    EXPECT_TRUE(Take().empty()); // the thumb did not move
    QTest::mouseMove(slider, QPoint(62, 7));
    EXPECT_EQ(slider->GetPos(), 6); // centre at 60
    EXPECT_EQ(Take(), (std::vector<Message>{{WM_SLIDER_MOVING, 1051, 6}}));
    QTest::mouseMove(slider, QPoint(500, 7)); // held at the right end
    EXPECT_EQ(slider->GetPos(), 10);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(500, 7));
    // The drag may leave several moving messages, so only the last one is fixed: the release
    // reports the final position.
    const auto messages = Take();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), (Message{WM_SLIDER_MOVED, 1051, 10}));
}

TEST_F(SliderFixture, EmptyRangeStaysAtZero)
{
    slider->SetRange(0, 0);
    slider->SetPos(0);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(60, 7));
    QTest::mouseMove(slider, QPoint(90, 7));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(90, 7));
    EXPECT_EQ(slider->GetPos(), 0);
    // How many messages arrive is left open; each one that does must carry position 0.
    for (const Message& m : Take())
        EXPECT_EQ(m.lParam, 0);
}

TEST_F(SliderFixture, DisabledIgnoresInputAndDrawsOnlyTheChannel)
{
    // Both inputs below would lead to 0 if they were accepted: Home directly, and the click
    // because (10 - 5) / 91 * 10 = 0.5 truncates to 0. Staying at 10 therefore proves they were
    // ignored.
    slider->SetPos(10);
    slider->setEnabled(false);
    QTest::keyClick(slider, Qt::Key_Home);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(10, 7));
    EXPECT_EQ(slider->GetPos(), 10);
    EXPECT_TRUE(Take().empty());
    // QImage equality also compares the pixel format, so both sides are converted to the same one.
    EXPECT_EQ(slider->Render().convertToFormat(QImage::Format_RGB32),
              SkinImage(207).convertToFormat(QImage::Format_RGB32));
}

TEST_F(SliderFixture, FilledPartLeftOfTheThumb)
{
    slider->SetPos(5); // thumb centre at 50, thumb drawn from 44 to 53
    const QImage shot = slider->Render();
    EXPECT_EQ(shot.pixel(20, 7), SkinImage(208).pixel(20, 7));
    EXPECT_EQ(shot.pixel(80, 7), SkinImage(207).pixel(80, 7));
    // The thumb's left edge is at 44, so channel pixel 48 shows the thumb picture's column 48 - 44
    // = 4.
    EXPECT_EQ(shot.pixel(48, 7), SkinImage(351).pixel(4, 7));
}

TEST(SliderRange, PositionStaysInsideANarrowedRange)
{
    CBitmapSlider slider;
    slider.SetRange(0, 100);
    slider.SetPos(80);
    // Narrowing the range must pull the position from 80 to 50 by itself, with no SetPos call in
    // between.
    slider.SetRange(0, 50);
    EXPECT_EQ(slider.GetPos(), 50);
    slider.SetPos(-4);
    EXPECT_EQ(slider.GetPos(), 0);
}

// Writes the coordinates into the colour: pixel (43, 34) becomes qRgb(43, 34, 90). Up to 256
// pixels each way no two pixels are alike, so one comparison shows whether the right piece was
// copied.
QImage Gradient(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    return image;
}

TEST(TransparentLabel, ShowsTheBackgroundUnderIt)
{
    QWidget parent;
    parent.resize(200, 100);
    CTPStatic label(&parent, 1146);
    label.setGeometry(40, 30, 60, 20);
    const QImage background = Gradient(parent.size());
    // The label cuts its piece by its current position in the parent, so its geometry must be set
    // before. Label pixel (3, 4) then is background pixel (40 + 3, 30 + 4).
    label.TakeBackground(background);
    const QImage shot = label.grab().toImage();
    EXPECT_EQ(shot.pixel(3, 4), background.pixel(43, 34));
    EXPECT_EQ(shot.pixel(55, 15), background.pixel(95, 45));

    // Moved without a new background it keeps the old piece.
    label.move(0, 0);
    EXPECT_EQ(label.grab().toImage().pixel(3, 4), background.pixel(43, 34));
}

TEST(TransparentLabel, WithoutBackgroundShowsTheBackgroundColour)
{
    QWidget parent;
    CTPStatic label(&parent);
    label.resize(40, 20);
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, QColor(10, 200, 30));
    label.setPalette(pal);
    EXPECT_EQ(label.grab().toImage().pixel(5, 5), qRgb(10, 200, 30));
}

// Rows of a label's picture that hold text pixels.
int InkRows(const QImage& image, QRgb background)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                // One differing pixel is enough; leaving the row at once keeps it from being
                // counted twice.
                ++rows;
                break;
            }
    return rows;
}

TEST(TransparentLabel, LineEndsBreakUnlessSingleLine)
{
    QWidget parent;
    CTPStatic label(&parent);
    label.setGeometry(0, 0, 200, 80);
    QImage white(200, 80, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    label.TakeBackground(white);
    label.SetFontFace("Arial", 10);
    label.setText("첫째 줄\r\n둘째 줄");
    // Measured before the single-line flag is added, since AddTextFormat only adds flags and the
    // label could not go back.
    const int twoLines = InkRows(label.grab().toImage(), qRgb(255, 255, 255));
    label.AddTextFormat(DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    const int oneLine = InkRows(label.grab().toImage(), qRgb(255, 255, 255));
    // Makes sure text was drawn at all; with 0 rows the next comparison would mean little. With 12
    // rows for one line, two lines need more than 18.
    EXPECT_GT(oneLine, 4);
    EXPECT_GT(twoLines, oneLine * 3 / 2);
}

TEST(OffScreenSurface, CopyBackgroundKeepsUntouchedPixels)
{
    for (bool copy : {true, false}) {
        QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
        target.fill(QColor(0, 0, 255));
        {
            QPainter p(&target);
            p.setBackground(QColor(0, 255, 0));
            // With copy on, the surface starts from the target's pixels; with copy off, from the
            // painter's background colour. It is declared after the painter and so ends before it,
            // while the painter can still take the picture.
            QxMemDC dc(&p, QRect(10, 10, 20, 20), copy);
            dc->fillRect(QRect(12, 12, 2, 2), QColor(255, 0, 0));
            // Nothing reaches the target before the surface ends.
            EXPECT_EQ(target.pixel(12, 12), qRgb(0, 0, 255));
        }
        EXPECT_EQ(target.pixel(12, 12), qRgb(255, 0, 0));
        EXPECT_EQ(target.pixel(20, 20), copy ? qRgb(0, 0, 255) : qRgb(0, 255, 0));
        EXPECT_EQ(target.pixel(5, 5), qRgb(0, 0, 255)); // outside the area
    }
}

TEST(OffScreenSurface, MemoryDcPutsItsPictureInPlace)
{
    QImage target(30, 30, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    {
        QPainter p(&target);
        CMemoryDC dc(&p, QRect(0, 0, 30, 30));
        dc->fillRect(QRect(0, 0, 30, 30), QColor(74, 82, 107));
        dc->fillRect(QRect(29, 29, 1, 1), Qt::white);
    }
    // The first and last pixel are checked to show that the picture is neither shifted nor cut.
    EXPECT_EQ(target.pixel(0, 0), qRgb(74, 82, 107));
    EXPECT_EQ(target.pixel(29, 29), qRgb(255, 255, 255));
}

TEST(CachedBackgroundScheme, PaintsOnceThenCopiesAndHandsLabelsTheirPiece)
{
    QWidget dialog;
    dialog.resize(100, 60);
    CTPStatic first(&dialog), second(&dialog);
    first.setGeometry(0, 0, 50, 20);
    second.setGeometry(50, 40, 50, 20);
    CachedBackground cache;
    EXPECT_EQ(cache.RebuildFlag(), 3);
    int painted = 0;
    const auto paint = [&](QPainter& p, const QRect& r) {
        ++painted;
        p.drawImage(r, Gradient(r.size()));
    };
    QImage screen(100, 60, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 3; ++i) {
        QPainter p(&screen);
        // The first call runs the paint function and returns false; later calls copy the cache and
        // return true. The painter ends with each round, so the screen is free to be compared
        // afterwards.
        EXPECT_EQ(cache.Paint(p, QRect(0, 0, 100, 60), paint, {&first, &second}), i > 0);
    }
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(cache.RebuildFlag(), 2);
    EXPECT_EQ(screen, cache.Cache().convertToFormat(screen.format()));
    // The second label sits at (50, 40), so its own pixel (0, 0) must be the cache's pixel there.
    EXPECT_EQ(second.Background().pixel(0, 0), Gradient({100, 60}).pixel(50, 40));
    // After this the next Paint must call the paint function again, which raises the count from 1
    // to 2.
    cache.Invalidate();
    QPainter p(&screen);
    cache.Paint(p, QRect(0, 0, 100, 60), paint, {});
    EXPECT_EQ(painted, 2);
}

} // namespace
