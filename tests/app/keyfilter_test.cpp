/*
 * Sends key events through a small window while a KeyFilter watches the whole application, and
 * checks which private messages reach the object set as main window. One key passes the filter
 * several times: at the native window, at the focus widget, and at its parent when the child
 * ignores it. The tests therefore count messages, not just look for one. The filter posts its
 * messages, so Key() delivers the recorder's queue before it returns.
 */
#include "app/keyfilter.h"
#include "skin/privatemessage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace tovra
{
namespace
{

// Stands in for the main window: records the private messages it receives.
class MessageRecorder : public QObject
{
public:
    std::vector<unsigned> messages;
    bool event(QEvent* e) override
    {
        // The cast below rests on this type check; other events go on to QObject.
        if (e->type() == PrivateMessage::Type()) {
            messages.push_back(static_cast<PrivateMessage*>(e)->message());
            return true;
        }
        return QObject::event(e);
    }
};

// A child that takes the focus and lets every key through to its parent, so the same key
// event is delivered several times on its way up.
class KeySeer : public QLineEdit
{
public:
    // Counts presses and releases together, to tell whether a key got as far as the focus widget.
    int seen = 0;
    void keyPressEvent(QKeyEvent* e) override
    {
        ++seen;
        e->ignore();
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        ++seen;
        e->ignore();
    }
};

// The window must be shown before a key is sent, as its native window exists only from then on.
// The filter is taken off the application before the members are destroyed.
class KeyFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(200, 100);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(child);
        window.show();
        child->setFocus();
        filter.setMainWindow(&recorder);
        qApp->installEventFilter(&filter);
    }
    void TearDown() override { qApp->removeEventFilter(&filter); }

    // Sends a key event the way the window system does: to the top-level window first.
    bool Key(QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
             bool autoRepeat = false, QWidget* target = nullptr)
    {
        // A target passed in must be a top-level widget already shown, or windowHandle() is null.
        QWidget* w = target ? target : &window;
        QKeyEvent e(type, key, mods, QString(), autoRepeat);
        const bool handled = QCoreApplication::sendEvent(w->windowHandle(), &e);
        QCoreApplication::sendPostedEvents(&recorder);
        return handled;
    }

    QWidget window;
    // The layout makes this a child of the window, which deletes it.
    KeySeer* child = new KeySeer;
    MessageRecorder recorder;
    KeyFilter filter;
};

struct KeyCase {
    int key;
    unsigned message;
};

const KeyCase kKeys[] = {
    {Qt::Key_Escape, WM_KEY_ESC},  {Qt::Key_Space, WM_KEY_SPACE}, {Qt::Key_Left, WM_KEY_LEFT},
    {Qt::Key_Right, WM_KEY_RIGHT}, {Qt::Key_PageUp, WM_KEY_PGUP}, {Qt::Key_PageDown, WM_KEY_PGDN},
};

TEST_F(KeyFilterTest, ReleaseOfEachKeyPostsItsMessageOnceAndPressPostsNothing)
{
    for (const KeyCase& c : kKeys) {
        recorder.messages.clear();
        Key(QEvent::KeyPress, c.key);
        EXPECT_TRUE(recorder.messages.empty()) << c.key;
        Key(QEvent::KeyRelease, c.key);
        ASSERT_EQ(recorder.messages.size(), 1u) << c.key;
        EXPECT_EQ(recorder.messages[0], c.message);
    }
    EXPECT_GT(child->seen, 0); // the key events really travelled through the focus widget
}

TEST_F(KeyFilterTest, HoldingAKeyGivesExactlyOneMessage)
{
    // Auto-repeat arrives as pairs of release and press marked as repeats. Here that makes six
    // releases, five of them repeats, and only the last, real one may give a message.
    Key(QEvent::KeyPress, Qt::Key_Space);
    for (int i = 0; i < 5; ++i) {
        Key(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, true);
        Key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, true);
    }
    Key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(recorder.messages, std::vector<unsigned>{WM_KEY_SPACE});
}

TEST_F(KeyFilterTest, OtherKeysPostNothing)
{
    // F4 without Alt belongs here: it posts nothing.
    for (int key : {int(Qt::Key_A), int(Qt::Key_Return), int(Qt::Key_Up), int(Qt::Key_F4)})
        Key(QEvent::KeyRelease, key);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(KeyFilterTest, AltF4IsSwallowedOnPressAndRelease)
{
    const int before = child->seen;
    // A true result with the child's count unchanged shows that the filter itself consumed the
    // key.
    EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier));
    EXPECT_TRUE(Key(QEvent::KeyRelease, Qt::Key_F4, Qt::AltModifier));
    EXPECT_EQ(child->seen, before);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(KeyFilterTest, ReleaseWhileADialogHasTheFocusStillReachesTheMainWindow)
{
    // The dialog is a window of its own, so its keys do not enter through the main one. The
    // message must still go to the object given to setMainWindow.
    QWidget dialog(&window, Qt::Dialog);
    dialog.resize(100, 50);
    dialog.show();
    Key(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, false, &dialog);
    EXPECT_EQ(recorder.messages, std::vector<unsigned>{WM_KEY_ESC});
}

} // namespace
} // namespace tovra
