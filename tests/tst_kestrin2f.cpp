// The preview window without a host to enter: the failed embedding, the
// handling of native messages (xcb events on X11, MSGs on Windows), the
// settings poll and its timer.
#include "forms/kestrin2f.h"
#include "platform/win32.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#ifndef Q_OS_WIN
#include <xcb/xcb.h>
#endif

#include <climits>
#include <cstring>

namespace {

// Exposes the protected native-event hook.
class Preview : public Kestrin2F
{
public:
    // Passes the handle on with no parent; each Preview here is built with 0, and the
    // using-declaration below makes the protected nativeEvent callable from the tests.
    explicit Preview(int handle)
        : Kestrin2F(handle, nullptr)
    {
    }
    using Kestrin2F::nativeEvent;
};

// The settings file sits beside the test executable; init and cleanup remove it, so each test
// starts with no file unless it writes one.
QString settingsPath()
{
    return QCoreApplication::applicationDirPath() + "/Kestrin.ini";
}

// Truncates any earlier contents so the row's text is the whole file. It returns true only if the
// file opened and every byte was written, so an empty QByteArray still leaves a zero-length file,
// as the "empty file" row of poll needs.
bool writeSettings(const QByteArray &contents)
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(contents) == contents.size();
}

#ifndef Q_OS_WIN
// Selects what xcbEvent builds: None gives zeroed storage, and the test then passes a null
// message; OtherDestroy names a window id other than the preview's.
enum class Event { None, OwnDestroy, OtherDestroy, Expose, ClientMessage };

// An xcb event as Qt's xcb platform would hand it to the window.
xcb_generic_event_t xcbEvent(Event kind, xcb_window_t self)
{
    xcb_generic_event_t storage;
    // Zeroed first so that any field a case leaves unset, such as the client message's data words,
    // is 0; the 32-byte generic event is the storage each specific layout is cast onto.
    std::memset(&storage, 0, sizeof storage);
    switch (kind) {
    case Event::None:
        break;
    case Event::OwnDestroy:
    case Event::OtherDestroy: {
        auto *e = reinterpret_cast<xcb_destroy_notify_event_t *>(&storage);
        e->response_type = XCB_DESTROY_NOTIFY;
        e->event = self;
        // self + 1 differs from the preview's id, so only the event field names the preview and
        // the destroyed window is another one.
        e->window = kind == Event::OwnDestroy ? self : self + 1;
        break;
    }
    case Event::Expose: {
        auto *e = reinterpret_cast<xcb_expose_event_t *>(&storage);
        e->response_type = XCB_EXPOSE;
        e->window = self;
        e->width = 10;
        e->height = 10;
        break;
    }
    case Event::ClientMessage: {   // type 1, data 0: asks for nothing
        static_assert(sizeof(xcb_client_message_event_t) <= sizeof(xcb_generic_event_t),
                      "xcb events are 32 bytes");
        auto *e = reinterpret_cast<xcb_client_message_event_t *>(&storage);
        e->response_type = XCB_CLIENT_MESSAGE;
        e->format = 32;
        e->window = self;
        // The data words stay zero from the memset, so the first one names no protocol request.
        e->type = 1;
        break;
    }
    }
    // Returned by value; the caller keeps the copy alive for as long as nativeEvent reads it.
    return storage;
}
#endif

// Returns the first child timer with that interval in findChildren order, or null if none has it;
// the 40 ms tick and the 1000 ms poll are told apart only by their intervals.
QTimer *timerOf(QObject *owner, int interval)
{
    for (QTimer *timer : owner->findChildren<QTimer *>()) {
        if (timer->interval() == interval)
            return timer;
    }
    return nullptr;
}

} // namespace

#ifndef Q_OS_WIN
// Lets Event be a QTest data column; declared only where the enum exists.
Q_DECLARE_METATYPE(Event)
#endif

class TestKestrin2F : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failedEmbeddingKeepsGeometry_data();
    void failedEmbeddingKeepsGeometry();
    void nativeEvent_data();
    void nativeEvent();
    void destroyedWhileStartingEndsLoop();
    void inputLeavesItOpen_data();
    void inputLeavesItOpen();
    void poll_data();
    void poll();
    void timersReachTheirOwnSlots();
    void pollClosesRunningWindow_data();
    void pollClosesRunningWindow();
};

void TestKestrin2F::initTestCase()
{
    // Lets QSignalSpy record the QImage* argument of drawEvent, which several tests count.
    qRegisterMetaType<QImage *>();
}

void TestKestrin2F::init()
{
    QFile::remove(settingsPath());
    // Fails early if a leftover settings file could not be removed and would leak into the test.
    QVERIFY(!QFile::exists(settingsPath()));
}

void TestKestrin2F::cleanup()
{
    QFile::remove(settingsPath());
}

void TestKestrin2F::failedEmbeddingKeepsGeometry_data()
{
    // Zero, small, negative and the largest int values for the handle, none of them a window this
    // test made.
    QTest::addColumn<int>("handle");
    QTest::newRow("0") << 0;
    QTest::newRow("1") << 1;
    QTest::newRow("12345") << 12345;
    QTest::newRow("-1") << -1;
    QTest::newRow("INT_MAX") << INT_MAX;
}

// No window system to embed into: the widget keeps the geometry of any new
// top-level window, never an unset rectangle.
void TestKestrin2F::failedEmbeddingKeepsGeometry()
{
    QFETCH(int, handle);
    // A frameless, stay-on-top top-level window; winId() creates its native window, so its
    // geometry is the one such a new window gets.
    QWidget reference(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    reference.winId();

    Kestrin2F window(handle, nullptr);
    QCOMPARE(window.geometry(), reference.geometry());
    // The size is checked before show and after it, and the animation's image has the same 640 by
    // 480 size.
    QCOMPARE(window.size(), QSize(640, 480));
    QVERIFY(window.isWindow());
    QVERIFY(!window.parentWidget());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(640, 480));
    QCOMPARE(window.image()->size(), QSize(640, 480));
    QVERIFY(window.isVisible());
}

#ifdef Q_OS_WIN
void TestKestrin2F::nativeEvent_data()
{
    QTest::addColumn<QByteArray>("eventType");
    QTest::addColumn<bool>("null");
    QTest::addColumn<UINT>("message");
    QTest::addColumn<WPARAM>("wParam");
    QTest::addColumn<bool>("handled");

    // Windows hands the MSG over as it came: only its message counts, and
    // every system command closes, whatever its code.
    const QByteArray win("windows_generic_MSG");
    // A null MSG pointer is refused even though its message would be WM_DESTROY, because there is
    // nothing to read.
    QTest::newRow("null message") << win << true << UINT(WM_DESTROY) << WPARAM(0) << false;
    QTest::newRow("WM_DESTROY") << win << false << UINT(WM_DESTROY) << WPARAM(0) << true;
    QTest::newRow("WM_SYSCOMMAND SC_CLOSE")
        << win << false << UINT(WM_SYSCOMMAND) << WPARAM(SC_CLOSE) << true;
    QTest::newRow("WM_SYSCOMMAND SC_SCREENSAVE")
        << win << false << UINT(WM_SYSCOMMAND) << WPARAM(SC_SCREENSAVE) << true;
    QTest::newRow("WM_SYSCOMMAND 0") << win << false << UINT(WM_SYSCOMMAND) << WPARAM(0) << true;
    // WM_CLOSE, WM_NCDESTROY, WM_PAINT and an Escape key-down are not taken, so the window stays
    // visible.
    QTest::newRow("WM_CLOSE") << win << false << UINT(WM_CLOSE) << WPARAM(0) << false;
    QTest::newRow("WM_NCDESTROY") << win << false << UINT(WM_NCDESTROY) << WPARAM(0) << false;
    QTest::newRow("WM_PAINT") << win << false << UINT(WM_PAINT) << WPARAM(0) << false;
    QTest::newRow("WM_KEYDOWN") << win << false << UINT(WM_KEYDOWN) << WPARAM(VK_ESCAPE) << false;
    // On Windows the event type string is not checked: a MSG labelled as an xcb event is still
    // handled.
    QTest::newRow("WM_DESTROY under another type")
        << QByteArray("xcb_generic_event_t") << false << UINT(WM_DESTROY) << WPARAM(0) << true;
}

// Handled messages close the window; the result value is left alone.
void TestKestrin2F::nativeEvent()
{
    QFETCH(QByteArray, eventType);
    QFETCH(bool, null);
    QFETCH(UINT, message);
    QFETCH(WPARAM, wParam);
    QFETCH(bool, handled);

    Preview window(0);
    window.show();
    QVERIFY(window.isVisible());

    MSG msg{};
    msg.hwnd = reinterpret_cast<HWND>(window.winId());
    msg.message = message;
    msg.wParam = wParam;
    // A sentinel: any write by nativeEvent to *result would change it and fail the last
    // comparison.
    long result = 4711;
    QCOMPARE(window.nativeEvent(eventType, null ? nullptr : &msg, &result), handled);
    // A handled message hides the window; an unhandled one leaves it shown.
    QCOMPARE(window.isVisible(), !handled);
    QCOMPARE(result, 4711L);
}
#else
void TestKestrin2F::nativeEvent_data()
{
    QTest::addColumn<QByteArray>("eventType");
    QTest::addColumn<Event>("event");
    QTest::addColumn<bool>("handled");

    const QByteArray xcb("xcb_generic_event_t");
    QTest::newRow("null message") << xcb << Event::None << false;
    QTest::newRow("own DestroyNotify") << xcb << Event::OwnDestroy << true;
    QTest::newRow("DestroyNotify of another window") << xcb << Event::OtherDestroy << false;
    QTest::newRow("Expose") << xcb << Event::Expose << false;
    QTest::newRow("client message that is no delete request") << xcb << Event::ClientMessage << false;
    // Unlike on Windows, the xcb path checks the type string, so the preview's own destroy under
    // the Windows name is not handled.
    QTest::newRow("DestroyNotify under another type") << QByteArray("windows_generic_MSG")
                                                      << Event::OwnDestroy << false;
}

// Handled messages close the window; the result value is left alone.
void TestKestrin2F::nativeEvent()
{
    QFETCH(QByteArray, eventType);
    QFETCH(Event, event);
    QFETCH(bool, handled);

    Preview window(0);
    window.show();
    QVERIFY(window.isVisible());

    // The native id is narrowed to xcb_window_t so the built event names the preview itself; for
    // None the storage is built but not passed.
    xcb_generic_event_t storage = xcbEvent(event, xcb_window_t(window.winId()));
    void *message = event == Event::None ? nullptr : &storage;
    long result = 4711;
    QCOMPARE(window.nativeEvent(eventType, message, &result), handled);
    QCOMPARE(window.isVisible(), !handled);
    QCOMPARE(result, 4711L);
}
#endif

// The host may go before the preview is shown and the loop runs; Qt cannot
// quit then, yet the program must end once it does run.
void TestKestrin2F::destroyedWhileStartingEndsLoop()
{
    Preview window(0);
    long result = 0;
#ifdef Q_OS_WIN
    MSG msg{};
    msg.hwnd = reinterpret_cast<HWND>(window.winId());
    msg.message = WM_DESTROY;
    // The destroy comes before show(), while no event loop runs yet.
    QVERIFY(window.nativeEvent("windows_generic_MSG", &msg, &result));
#else
    xcb_generic_event_t event = xcbEvent(Event::OwnDestroy, xcb_window_t(window.winId()));
    QVERIFY(window.nativeEvent("xcb_generic_event_t", &event, &result));
#endif
    window.show();
    QVERIFY(QApplication::quitOnLastWindowClosed());

    QTimer guard;
    guard.setSingleShot(true);
    // If the loop does not end on its own within 5 s, exit code 1 makes the comparison below fail
    // instead of hanging the test.
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.isVisible());
}

void TestKestrin2F::inputLeavesItOpen_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("repeat");
    QTest::newRow("mouse press") << int(QEvent::MouseButtonPress) << 1;
    QTest::newRow("double click") << int(QEvent::MouseButtonDblClick) << 1;
    // Twenty moves at x = 10 through 29, each sent directly to the window, so no two are merged.
    QTest::newRow("20 mouse moves") << int(QEvent::MouseMove) << 20;
    QTest::newRow("key press") << int(QEvent::KeyPress) << 1;
}

void TestKestrin2F::inputLeavesItOpen()
{
    QFETCH(int, type);
    QFETCH(int, repeat);

    Kestrin2F window(0, nullptr);
    window.show();
    for (int i = 0; i < repeat; ++i) {
        if (type == QEvent::KeyPress) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&window, &e);
        } else {
            const bool move = type == QEvent::MouseMove;
            // Moves carry no button; press and double-click carry the left button.
            QMouseEvent e(QEvent::Type(type), QPointF(10 + i, 10), QPointF(10 + i, 10),
                          move ? Qt::NoButton : Qt::LeftButton,
                          move ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &e);
        }
    }
    QVERIFY(window.isVisible());
}

void TestKestrin2F::poll_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("closes");

    // No file, an empty file, 2F alone, or both flags false keep the window; 1F or 3F true closes
    // it, either one alone being enough.
    QTest::newRow("no file") << false << QByteArray() << false;
    QTest::newRow("empty file") << true << QByteArray() << false;
    QTest::newRow("1F true") << true << QByteArray("[General]\n1F=true\n") << true;
    QTest::newRow("1F true, 3F false") << true << QByteArray("[General]\n1F=true\n3F=false\n") << true;
    QTest::newRow("1F false, 3F true") << true << QByteArray("[General]\n1F=false\n3F=true\n") << true;
    QTest::newRow("3F true alone") << true << QByteArray("[General]\n3F=true\n") << true;
    QTest::newRow("both false") << true << QByteArray("[General]\n1F=false\n3F=false\n") << false;
    QTest::newRow("2F true alone") << true << QByteArray("[General]\n2F=true\n") << false;
    QTest::newRow("1F false alone") << true << QByteArray("[General]\n1F=false\n") << false;
}

void TestKestrin2F::poll()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, contents);
    QFETCH(bool, closes);

    Kestrin2F window(0, nullptr);
    window.show();
    // Written after show, so the poll invoked below reads it.
    if (fileExists)
        QVERIFY(writeSettings(contents));

    // The name resolves to this class's poll, not to the frame slot of the
    // animation base that has the same name.
    const QMetaObject *meta = window.metaObject();
    QCOMPARE(meta->className(), "Kestrin2F");
    // methodOffset counts the methods of the base classes, so an index at or past it means
    // slotTimer is declared by Kestrin2F itself.
    QVERIFY(meta->indexOfSlot("slotTimer()") >= meta->methodOffset());

    QSignalSpy frames(&window, SIGNAL(drawEvent(QImage*)));
    // Invoked by name on the window's own thread, so it runs at once and the checks below see its
    // effect.
    QVERIFY(QMetaObject::invokeMethod(&window, "slotTimer"));
    QCOMPARE(window.isVisible(), !closes);
    // A poll never draws a frame, whether it closes the window or not.
    QCOMPARE(frames.count(), 0);
}

// Each timeout is fired by hand, so each slot is seen alone: the 40 ms tick
// draws one frame and never polls, the 1000 ms poll closes on the flag and
// never draws. pollClosesRunningWindow lets the real timer fire.
void TestKestrin2F::timersReachTheirOwnSlots()
{
    // Written before construction, so 1F is already true when the poll timeout is fired below.
    QVERIFY(writeSettings("[General]\n1F=true\n"));
    Kestrin2F window(0, nullptr);
    window.show();

    // Exactly two timers, so timerOf can tell them apart by interval.
    QCOMPARE(window.findChildren<QTimer *>().size(), 2);
    QTimer *tick = timerOf(&window, 40);
    QTimer *poll = timerOf(&window, 1000);
    QVERIFY(tick);
    QVERIFY(poll);
    QVERIFY(tick->isActive());
    QVERIFY(poll->isActive());
    QVERIFY(!poll->isSingleShot());

    QSignalSpy frames(&window, SIGNAL(drawEvent(QImage*)));
    // Emitting timeout by hand runs that timer's connected slots once, before invokeMethod
    // returns.
    QVERIFY(QMetaObject::invokeMethod(tick, "timeout", Qt::DirectConnection));
    QCOMPARE(frames.count(), 1);
    QVERIFY(window.isVisible());

    QVERIFY(QMetaObject::invokeMethod(poll, "timeout", Qt::DirectConnection));
    // No new frame from the poll, and the window closes because 1F is true.
    QCOMPARE(frames.count(), 1);
    QVERIFY(!window.isVisible());
}

void TestKestrin2F::pollClosesRunningWindow_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("beforeConstruction");

    // beforeConstruction writes the flag before the window exists; otherwise it is written only
    // after a real poll, so a later poll must notice the change.
    QTest::newRow("1F before construction") << QByteArray("[General]\n1F=true\n") << true;
    QTest::newRow("1F turned true") << QByteArray("[General]\n1F=true\n") << false;
    QTest::newRow("3F turned true") << QByteArray("[General]\n1F=false\n3F=true\n") << false;
}

void TestKestrin2F::pollClosesRunningWindow()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, beforeConstruction);

    if (beforeConstruction)
        QVERIFY(writeSettings(contents));
    Kestrin2F window(0, nullptr);
    // Looked up before show(): the poll timer exists from construction.
    QTimer *poll = timerOf(&window, 1000);
    QVERIFY(poll);
    window.show();
    QSignalSpy frames(&window, SIGNAL(drawEvent(QImage*)));
    // Connected after the poll slot: a count here means the poll has run.
    QSignalSpy polls(poll, &QTimer::timeout);

    if (!beforeConstruction) {
        // Past the first poll: frames go on, the window stays.
        QTRY_VERIFY(polls.count() >= 1);
        QVERIFY(window.isVisible());
        QVERIFY(frames.count() > 0);
        // Written only after a poll has run, so only a later timeout of the 1000 ms timer can
        // close the window.
        QVERIFY(writeSettings(contents));
    } else {
        // The first poll comes once the event loop has run for a second.
        QCoreApplication::processEvents();
        QVERIFY(window.isVisible());
        // processEvents does not wait, so the 1000 ms timer cannot have fired yet.
        QCOMPARE(polls.count(), 0);
    }
    // Five seconds leaves room for several 1000 ms polls.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
    // The close came after at least one real timeout of the poll timer.
    QVERIFY(polls.count() >= 1);
}

QTEST_MAIN(TestKestrin2F)
#include "tst_kestrin2f.moc"
