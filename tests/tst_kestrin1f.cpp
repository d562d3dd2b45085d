// The full-screen window: its closing rules, the process-wide move counter,
// the system's screen-saver state and the hidden cursor.
#include "forms/kestrin1f.h"
#include "platform/win32.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

// Each kind of input the tests feed the window; both move kinds must feed the same move counter.
enum class Input {
    MouseMove,
    MouseMoveButtonHeld,
    MousePress,
    MouseDoubleClick,
    MouseRelease,
    Wheel,
    KeyPress,
    KeyRelease,
};

// Delivered through QApplication, so the widget's mouse tracking decides
// whether a buttonless move reaches it, as with real input.
void send(QWidget *widget, Input input, Qt::MouseButton button = Qt::LeftButton,
          int key = Qt::Key_A, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
          bool autoRepeat = false)
{
    const QPointF local(50, 40);
    const QPointF global = widget->mapToGlobal(local.toPoint());
    switch (input) {
    case Input::MouseMove: {
        QMouseEvent e(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(widget, &e);
        break;
    }
    case Input::MouseMoveButtonHeld: {
        // No button changed, but the held button shows in buttons(), as during a drag.
        QMouseEvent e(QEvent::MouseMove, local, global, Qt::NoButton, button, modifiers);
        QApplication::sendEvent(widget, &e);
        break;
    }
    case Input::MousePress: {
        QMouseEvent e(QEvent::MouseButtonPress, local, global, button, button, modifiers);
        QApplication::sendEvent(widget, &e);
        break;
    }
    case Input::MouseDoubleClick: {
        QMouseEvent e(QEvent::MouseButtonDblClick, local, global, button, button, modifiers);
        QApplication::sendEvent(widget, &e);
        break;
    }
    case Input::MouseRelease: {
        QMouseEvent e(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, modifiers);
        QApplication::sendEvent(widget, &e);
        break;
    }
    case Input::Wheel: {
        // One vertical notch of 120 eighths of a degree, with no pixel delta and no buttons.
        QWheelEvent e(local, global, QPoint(), QPoint(0, 120), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &e);
        break;
    }
    case Input::KeyPress: {
        // Only the press takes the auto-repeat flag, so one row can check that a repeated press
        // closes too; the text stays empty.
        QKeyEvent e(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(widget, &e);
        break;
    }
    case Input::KeyRelease: {
        QKeyEvent e(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(widget, &e);
        break;
    }
    }
}

// What the system reports; -1 when the call fails, 2 when it writes nothing.
int reportedSaverState()
{
    // The test compares the result with FALSE and TRUE, so the seed 2 can match neither if nothing
    // is written.
    BOOL running = 2;
    if (!SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0))
        return -1;
    return running;
}

} // namespace

// Registers Input with Qt's meta-type system, which QTest::addColumn and QFETCH need to carry it
// in data rows.
Q_DECLARE_METATYPE(Input)

class TestKestrin1F : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every data row of every test, so each row starts from a fresh shown window.
    void init();
    // Destroys that window after each row; destruction, not closing, is what resets the
    // screen-saver state.
    void cleanup();

    void twelfthMoveCloses_data();
    void twelfthMoveCloses();
    void singleMove_data();
    void singleMove();
    void otherInput_data();
    void otherInput();
    void screenSaverState_data();
    void screenSaverState();
    void cursorIsBlank();

private:
    std::unique_ptr<Kestrin1F> shownWindow();
    std::unique_ptr<Kestrin1F> m_window;
};

void TestKestrin1F::init()
{
    m_window = shownWindow();
}

void TestKestrin1F::cleanup()
{
    m_window.reset();
}

// No parent, so the returned pointer is the window's only owner and leaving scope deletes it.
std::unique_ptr<Kestrin1F> TestKestrin1F::shownWindow()
{
    std::unique_ptr<Kestrin1F> window(new Kestrin1F(nullptr));
    // Shown because closing is detected through isVisible; a window never shown would read as
    // already closed.
    window->show();
    return window;
}

void TestKestrin1F::twelfthMoveCloses_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<bool>("counterWrappedFirst");
    QTest::newRow("no button") << Input::MouseMove << false;
    QTest::newRow("button held") << Input::MouseMoveButtonHeld << false;
    QTest::newRow("no button, counter wrapped first") << Input::MouseMove << true;
}

// The twelfth move closes. After a wrap it counts the same way: counted from
// program start, moves 12 to 256 close, 257 to 267 do not, and 268 closes.
void TestKestrin1F::twelfthMoveCloses()
{
    QFETCH(Input, input);
    QFETCH(bool, counterWrappedFirst);
    QVERIFY(m_window->isVisible());

    // The counter is static, shared by every window and kept between rows, so each row sets it
    // first.
    Kestrin1F::mouseMoveCount = counterWrappedFirst ? 253 : 0;
    if (counterWrappedFirst) {
        // Each throwaway window takes one move at 253, 254 and 255; every one is past the closing
        // count and closes, and the last move wraps the 8-bit counter to 0.
        for (int seen = 253; seen <= 255; ++seen) {
            const std::unique_ptr<Kestrin1F> window = shownWindow();
            send(window.get(), Input::MouseMove);
            QVERIFY2(!window->isVisible(), qPrintable(QString("open after count %1").arg(seen)));
        }
        QCOMPARE(int(Kestrin1F::mouseMoveCount), 0);
    }

    // Moves 1 to 11 keep the window open, the count after move n being n since it starts at 0.
    for (int move = 1; move <= 11; ++move) {
        send(m_window.get(), input);
        QVERIFY2(m_window->isVisible(), qPrintable(QString("closed at move %1").arg(move)));
        QCOMPARE(int(Kestrin1F::mouseMoveCount), move);
    }
    // Move 12 brings the count to 12 and closes the window.
    send(m_window.get(), input);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(int(Kestrin1F::mouseMoveCount), 12);
}

void TestKestrin1F::singleMove_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("after");

    // Row names give the count before one move; 10 is the last count that stays open, 11 the first
    // that closes, and 255 closes while wrapping to 0.
    QTest::newRow("0") << 0 << false << 1;
    QTest::newRow("10") << 10 << false << 11;
    QTest::newRow("11") << 11 << true << 12;
    QTest::newRow("12") << 12 << true << 13;
    QTest::newRow("200") << 200 << true << 201;
    QTest::newRow("255 wraps") << 255 << true << 0;
}

// The counter is never reset by a new window: a window built after many
// moves closes at once.
void TestKestrin1F::singleMove()
{
    QFETCH(int, before);
    QFETCH(bool, closes);
    QFETCH(int, after);

    // Set before the window is built and compared right after, which shows construction leaves the
    // counter alone.
    Kestrin1F::mouseMoveCount = quint8(before);
    const std::unique_ptr<Kestrin1F> fresh = shownWindow();
    QCOMPARE(int(Kestrin1F::mouseMoveCount), before);

    send(fresh.get(), Input::MouseMove);
    QCOMPARE(fresh->isVisible(), !closes);
    QCOMPARE(int(Kestrin1F::mouseMoveCount), after);
}

void TestKestrin1F::otherInput_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("closes");

    const int none = Qt::NoModifier;
    // Every press or double click closes, whatever the button, key, modifier or repeat flag; only
    // the release, wheel and key release rows keep it open.
    QTest::newRow("left press") << Input::MousePress << int(Qt::LeftButton) << 0 << none << false << true;
    QTest::newRow("right press") << Input::MousePress << int(Qt::RightButton) << 0 << none << false << true;
    QTest::newRow("middle press") << Input::MousePress << int(Qt::MiddleButton) << 0 << none << false << true;
    QTest::newRow("double click") << Input::MouseDoubleClick << int(Qt::LeftButton) << 0 << none << false << true;
    QTest::newRow("letter key") << Input::KeyPress << 0 << int(Qt::Key_A) << none << false << true;
    QTest::newRow("escape") << Input::KeyPress << 0 << int(Qt::Key_Escape) << none << false << true;
    QTest::newRow("space") << Input::KeyPress << 0 << int(Qt::Key_Space) << none << false << true;
    // A modifier key pressed on its own also closes.
    QTest::newRow("shift alone") << Input::KeyPress << 0 << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << false << true;
    QTest::newRow("control alone") << Input::KeyPress << 0 << int(Qt::Key_Control) << int(Qt::ControlModifier) << false << true;
    QTest::newRow("shift+letter") << Input::KeyPress << 0 << int(Qt::Key_A) << int(Qt::ShiftModifier) << false << true;
    QTest::newRow("control+c") << Input::KeyPress << 0 << int(Qt::Key_C) << int(Qt::ControlModifier) << false << true;
    QTest::newRow("shift+right press") << Input::MousePress << int(Qt::RightButton) << 0 << int(Qt::ShiftModifier) << false << true;
    QTest::newRow("auto-repeat") << Input::KeyPress << 0 << int(Qt::Key_B) << none << true << true;
    QTest::newRow("mouse release") << Input::MouseRelease << int(Qt::LeftButton) << 0 << none << false << false;
    QTest::newRow("wheel") << Input::Wheel << 0 << 0 << none << false << false;
    QTest::newRow("key release") << Input::KeyRelease << 0 << int(Qt::Key_A) << none << false << false;
}

// Whatever the move count, a press closes at once and leaves the count alone.
void TestKestrin1F::otherInput()
{
    QFETCH(Input, input);
    QFETCH(int, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, closes);

    // Count 3 is far below the closing count, so a close comes from the input itself; the final
    // compare shows no input here moves the counter.
    Kestrin1F::mouseMoveCount = 3;
    send(m_window.get(), input, Qt::MouseButton(button), key,
         Qt::KeyboardModifiers(modifiers), autoRepeat);
    QCOMPARE(m_window->isVisible(), !closes);
    QCOMPARE(int(Kestrin1F::mouseMoveCount), 3);
}

void TestKestrin1F::screenSaverState_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown and closed") << true;
    QTest::newRow("never shown") << false;
}

void TestKestrin1F::screenSaverState()
{
    QFETCH(bool, shown);
    // The fixture window goes first, so every state read below comes only from the window built
    // here.
    m_window.reset();
    // Forces a known FALSE starting state; the return value is not checked, the next line reads
    // the state back instead.
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    QCOMPARE(reportedSaverState(), int(FALSE));

    // Construction alone sets the state to TRUE; QPointer turns null if the window is deleted,
    // which the check after the deferred-delete flush relies on.
    QPointer<Kestrin1F> window = new Kestrin1F(nullptr);
    QCOMPARE(reportedSaverState(), int(TRUE));
    if (shown) {
        window->show();
        QVERIFY(window->isVisible());
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        // Closing neither deletes the window nor ends the saver state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window);
    }
    QCOMPARE(reportedSaverState(), int(TRUE));

    // Only deletion restores FALSE; QPointer does not own the window, so it is deleted through
    // data().
    delete window.data();
    QCOMPARE(reportedSaverState(), int(FALSE));
}

void TestKestrin1F::cursorIsBlank()
{
    // The attribute shows the window carries a cursor of its own rather than an inherited one, and
    // the shape shows it is blank.
    QVERIFY(m_window->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(m_window->cursor().shape(), Qt::BlankCursor);
}

QTEST_MAIN(TestKestrin1F)
#include "tst_kestrin1f.moc"
