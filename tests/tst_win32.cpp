// The Win32 stand-in on a real X server, and the windows that stand on it:
// the preview inside a host window, its native events, the full screen.
#include "forms/kestrin1f.h"
#include "forms/kestrin2f.h"
#include "platform/win32.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QVector>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t *conn()
{
    // This is Qt's own xcb connection, so these requests share one stream with those for the
    // preview's windows, and sync() waits for both.
    return QX11Info::connection();
}

HWND hwndOf(xcb_window_t window)
{
    // Window ids travel as HWND values: the id is widened to pointer size and reinterpreted, so id
    // 0 becomes a null HWND.
    return reinterpret_cast<HWND>(std::uintptr_t(window));
}

xcb_atom_t atom(const char *name)
{
    // only_if_exists is 0, so an unknown name is created rather than answered with none.
    // XCB_ATOM_NONE comes back only when the reply is missing.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        conn(), xcb_intern_atom(conn(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// A round trip: every request sent before it has been handled by the server.
void sync()
{
    std::free(xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr));
}

// A plain X window of our own; override-redirect keeps the window manager
// from framing or resizing it.
xcb_window_t createWindow(xcb_window_t parent, int x, int y, int width, int height, bool map)
{
    // Uses the first screen in the connection setup.
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn())).data;
    const xcb_window_t window = xcb_generate_id(conn());
    // Values must follow the mask bits in ascending order, so the back pixel comes before
    // override-redirect; 1 turns override-redirect on.
    const uint32_t values[] = { screen->black_pixel, 1 };
    // A checked request whose error is waited for, so a failed create returns XCB_WINDOW_NONE here
    // instead of arriving later as an event.
    xcb_generic_error_t *error = xcb_request_check(
        conn(), xcb_create_window_checked(conn(), XCB_COPY_FROM_PARENT, window, parent,
                                          int16_t(x), int16_t(y), uint16_t(width),
                                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                          screen->root_visual,
                                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values));
    if (error) {
        std::free(error);
        return XCB_WINDOW_NONE;
    }
    if (map)
        xcb_map_window(conn(), window);
    // Waits for the create and map, so the caller's next query sees the window.
    sync();
    return window;
}

xcb_window_t rootWindow()
{
    return xcb_window_t(QX11Info::appRootWindow());
}

// A drawable that is not a window: it has a size, but no place to go into.
xcb_pixmap_t createPixmap(int width, int height)
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn())).data;
    const xcb_pixmap_t pixmap = xcb_generate_id(conn());
    // Built at the root depth against the root window; sync() makes the pixmap exist before its id
    // is handed out.
    xcb_create_pixmap(conn(), screen->root_depth, pixmap, screen->root, uint16_t(width), uint16_t(height));
    sync();
    return pixmap;
}

bool windowExists(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        conn(), xcb_get_window_attributes(conn(), window), nullptr);
    std::free(reply);
    // A reply exists only when the id names a live window. After the free, the pointer is only
    // compared, never read.
    return reply != nullptr;
}

xcb_window_t parentOf(xcb_window_t window)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(conn(), xcb_query_tree(conn(), window), nullptr);
    // Gives XCB_WINDOW_NONE when the tree query gets no reply.
    const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
    std::free(tree);
    return parent;
}

// Position in the parent and size, as the server has them.
QRect geometryOf(xcb_window_t window)
{
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(conn(), xcb_get_geometry(conn(), window), nullptr);
    // Gives an empty QRect when the geometry query gets no reply.
    const QRect result = g ? QRect(g->x, g->y, g->width, g->height) : QRect();
    std::free(g);
    return result;
}

// Where the window sits on the screen.
QPoint screenPositionOf(xcb_window_t window)
{
    xcb_translate_coordinates_reply_t *t = xcb_translate_coordinates_reply(
        conn(), xcb_translate_coordinates(conn(), window, rootWindow(), 0, 0), nullptr);
    // Translating (0, 0) into root coordinates gives the window's screen position; (-1, -1) means
    // no reply.
    const QPoint result = t ? QPoint(t->dst_x, t->dst_y) : QPoint(-1, -1);
    std::free(t);
    return result;
}

void sendClientMessage(xcb_window_t window, xcb_atom_t type, xcb_atom_t data0, uint32_t data1)
{
    xcb_client_message_event_t event;
    // Zeroed so that unused words and padding go out as 0.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    // Word 0 carries the protocol atom and word 1 a time or value, the layout of WM_PROTOCOLS
    // messages; word 2 repeats the window.
    event.data.data32[0] = data0;
    event.data.data32[1] = data1;
    event.data.data32[2] = window;
    // No event mask: the server hands it to the window's owner, us.
    xcb_send_event(conn(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // Flushed but not synced; the tests wait for the hook to record the message instead.
    xcb_flush(conn());
}

QTimer *timerOf(QObject *owner, int interval)
{
    // Returns the first child timer with that interval, or nullptr if none has it. findChildren
    // searches recursively by default, so nested timers count too.
    for (QTimer *timer : owner->findChildren<QTimer *>()) {
        if (timer->interval() == interval)
            return timer;
    }
    return nullptr;
}

// The preview with a record of what reaches its native-event hook and what
// the hook takes.
class Preview : public Kestrin2F
{
public:
    // The handle goes to Kestrin2F with no parent widget.
    explicit Preview(int handle)
        : Kestrin2F(handle, nullptr)
    {
    }

    // Counts the events the base hook reports as handled.
    int taken = 0;
    // Counts DestroyNotify events that name the preview's own window.
    int ownDestroyNotifies = 0;
    QVector<uint32_t> clientMessages;  // first data word of each

protected:
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override
    {
        // Recording happens before the base hook runs, so an event that makes the preview close is
        // still counted.
        if (eventType == "xcb_generic_event_t" && message) {
            const auto *event = static_cast<const xcb_generic_event_t *>(message);
            const xcb_window_t self = xcb_window_t(winId());
            // The top bit of response_type marks events delivered through SendEvent. Masking it
            // lets messages from sendClientMessage match XCB_CLIENT_MESSAGE.
            switch (event->response_type & 0x7f) {
            case XCB_DESTROY_NOTIFY:
                if (reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == self)
                    ++ownDestroyNotifies;
                break;
            case XCB_CLIENT_MESSAGE: {
                const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
                // Only 32-bit messages to this window are recorded, so data32[0] holds the
                // protocol atom.
                if (client->window == self && client->format == 32)
                    clientMessages.append(client->data.data32[0]);
                break;
            }
            }
        }
        // The override only observes: the base hook's result is returned unchanged.
        const bool handled = Kestrin2F::nativeEvent(eventType, message, result);
        if (handled)
            ++taken;
        return handled;
    }
};

} // namespace

class TestWin32 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void getClientRect_data();
    void getClientRect();
    void getClientRectFails_data();
    void getClientRectFails();
    void setParent();
    void setParentFails_data();
    void setParentFails();

    void previewFillsHost();
    void hostDestroyedEndsPreview_data();
    void hostDestroyedEndsPreview();
    void badHandleLeavesPreviewOpen_data();
    void badHandleLeavesPreviewOpen();
    void clientMessages_data();
    void clientMessages();

    void fullScreenCoversScreen();

private:
    // Creates a mapped override-redirect window at (100, 80) on the root and records it for
    // cleanup.
    xcb_window_t host(int width, int height);
    // Windows to destroy after each test function. Some tests destroy theirs first, hence the
    // existence check in cleanup.
    QVector<xcb_window_t> m_windows;
    QVector<xcb_pixmap_t> m_pixmaps;
};

void TestWin32::initTestCase()
{
    // These tests talk to the X server directly, so they need the xcb platform and a live
    // connection.
    QVERIFY(QX11Info::isPlatformX11());
    QVERIFY(conn());
    // Lets QSignalSpy record the QImage * argument of the preview's drawEvent signal.
    qRegisterMetaType<QImage *>();
}

void TestWin32::cleanup()
{
    for (xcb_window_t window : qAsConst(m_windows)) {
        // A window a test already destroyed is skipped, so no destroy request names a missing
        // window.
        if (windowExists(window))
            xcb_destroy_window(conn(), window);
    }
    m_windows.clear();
    for (xcb_pixmap_t pixmap : qAsConst(m_pixmaps))
        xcb_free_pixmap(conn(), pixmap);
    m_pixmaps.clear();
    // Every destroy and free reaches the server before the next test function starts.
    sync();
}

xcb_window_t TestWin32::host(int width, int height)
{
    const xcb_window_t window = createWindow(rootWindow(), 100, 80, width, height, true);
    m_windows.append(window);
    return window;
}

void TestWin32::getClientRect_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("320x240") << QSize(320, 240);
    QTest::newRow("1x1") << QSize(1, 1);
    QTest::newRow("1000x700") << QSize(1000, 700);
}

void TestWin32::getClientRect()
{
    QFETCH(QSize, size);
    const xcb_window_t window = host(size.width(), size.height());
    QVERIFY(window != XCB_WINDOW_NONE);

    // Filled with non-zero values, so a rect left untouched cannot pass as a success.
    RECT rect = { 7, 8, 9, 10 };
    QCOMPARE(GetClientRect(hwndOf(window), &rect), TRUE);
    QCOMPARE(rect.left, 0L);
    QCOMPARE(rect.top, 0L);
    QCOMPARE(rect.right, long(size.width()));
    QCOMPARE(rect.bottom, long(size.height()));
}

void TestWin32::getClientRectFails_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("0") << 0;
    QTest::newRow("never created") << 1;
    QTest::newRow("destroyed") << 2;
    QTest::newRow("pixmap") << 3;
}

void TestWin32::getClientRectFails()
{
    QFETCH(int, which);
    xcb_window_t window = XCB_WINDOW_NONE;
    // Row 0 keeps id 0. Row 1 allocates an id that names nothing. Row 2 names a window the server
    // has destroyed. Row 3 names a pixmap, a drawable with geometry that is not a window.
    if (which == 1) {
        window = xcb_generate_id(conn());
    } else if (which == 2) {
        window = createWindow(rootWindow(), 0, 0, 50, 50, false);
        xcb_destroy_window(conn(), window);
        sync();
    } else if (which == 3) {
        window = createPixmap(123, 45);
        m_pixmaps.append(window);
    }

    // On failure the rect must come back exactly as it went in.
    RECT rect = { 7, 8, 9, 10 };
    QCOMPARE(GetClientRect(hwndOf(window), &rect), FALSE);
    QCOMPARE(rect.left, 7L);
    QCOMPARE(rect.top, 8L);
    QCOMPARE(rect.right, 9L);
    QCOMPARE(rect.bottom, 10L);
}

void TestWin32::setParent()
{
    const xcb_window_t parent = host(300, 200);
    // Created unmapped at (30, 40) on the root, so only the reparenting below moves it.
    const xcb_window_t child = createWindow(rootWindow(), 30, 40, 60, 50, false);
    m_windows.append(child);
    QCOMPARE(parentOf(child), rootWindow());

    // SetParent answers with the previous parent, here the root.
    QCOMPARE(SetParent(hwndOf(child), hwndOf(parent)), hwndOf(rootWindow()));
    QCOMPARE(parentOf(child), parent);
    // After reparenting, the child sits at the origin of its new parent and keeps its own size.
    QCOMPARE(geometryOf(child), QRect(0, 0, 60, 50));

    // Parent 0 is the root.
    QCOMPARE(SetParent(hwndOf(child), nullptr), hwndOf(parent));
    QCOMPARE(parentOf(child), rootWindow());
}

void TestWin32::setParentFails_data()
{
    QTest::addColumn<bool>("badChild");
    QTest::addColumn<bool>("badParent");
    QTest::newRow("child names no window") << true << false;
    QTest::newRow("parent names no window") << false << true;
    QTest::newRow("neither names a window") << true << true;
}

// A failure comes back as a null result, never as a dead connection.
void TestWin32::setParentFails()
{
    QFETCH(bool, badChild);
    QFETCH(bool, badParent);
    const xcb_window_t good = host(100, 100);
    const xcb_window_t other = createWindow(rootWindow(), 5, 5, 40, 40, false);
    m_windows.append(other);

    // An id from xcb_generate_id that was never created names no window.
    const xcb_window_t child = badChild ? xcb_generate_id(conn()) : other;
    const xcb_window_t parent = badParent ? xcb_generate_id(conn()) : good;
    QCOMPARE(SetParent(hwndOf(child), hwndOf(parent)), HWND(nullptr));
    // A null child fails too, even with a valid parent.
    QCOMPARE(SetParent(nullptr, hwndOf(good)), HWND(nullptr));

    // The failed calls must leave the other window on the root and the good host alive and still
    // answering GetClientRect.
    QCOMPARE(parentOf(other), rootWindow());
    QCOMPARE(xcb_connection_has_error(conn()), 0);
    QVERIFY(windowExists(good));
    RECT rect = { 0, 0, 0, 0 };
    QCOMPARE(GetClientRect(hwndOf(good), &rect), TRUE);
    QCOMPARE(rect.right, 100L);
}

void TestWin32::previewFillsHost()
{
    const xcb_window_t window = host(320, 240);
    // The host window id is passed as an int handle.
    Preview preview(static_cast<int>(window));
    const xcb_window_t self = xcb_window_t(preview.winId());

    // The preview is reparented into the host and sized to it at construction, before show().
    QCOMPARE(parentOf(self), window);
    QCOMPARE(preview.pos(), QPoint(0, 0));
    QCOMPARE(preview.size(), QSize(320, 240));
    // Qt still counts it a window of its own.
    QVERIFY(preview.isWindow());

    preview.show();
    // The widget's image follows the host's size once shown.
    QTRY_COMPARE(preview.image()->size(), QSize(320, 240));
    QTRY_COMPARE(geometryOf(self), QRect(0, 0, 320, 240));
    QCOMPARE(parentOf(self), window);
    // The preview has the host's screen position as well as its size, so it covers the host
    // exactly.
    QCOMPARE(screenPositionOf(self), screenPositionOf(window));
    QVERIFY(preview.isVisible());
}

void TestWin32::hostDestroyedEndsPreview_data()
{
    QTest::addColumn<bool>("qtHost");
    QTest::newRow("X window destroyed") << false;
    QTest::newRow("Qt host deleted") << true;
}

// The DestroyNotify of the preview's own window reaches its hook, closes it,
// and the application's loop ends with its last window.
void TestWin32::hostDestroyedEndsPreview()
{
    QFETCH(bool, qtHost);

    QPointer<QWidget> qtWindow;
    xcb_window_t window = XCB_WINDOW_NONE;
    if (qtHost) {
        qtWindow = new QWidget;
        qtWindow->resize(320, 240);
        qtWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(qtWindow));
        window = xcb_window_t(qtWindow->winId());
        QTRY_COMPARE(geometryOf(window).size(), QSize(320, 240));
    } else {
        window = host(320, 240);
    }

    Preview preview(static_cast<int>(window));
    QCOMPARE(parentOf(xcb_window_t(preview.winId())), window);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QVERIFY(QApplication::quitOnLastWindowClosed());

    // Stays true unless the aboutToQuit handler finds the preview hidden.
    bool previewOpenAtQuit = true;
    connect(qApp, &QCoreApplication::aboutToQuit, &preview,
            [&] { previewOpenAtQuit = preview.isVisible(); });
    // The host goes 200 ms into the loop: a Qt host is deleted, while a plain X window is
    // destroyed and flushed.
    QTimer::singleShot(200, &preview, [&] {
        if (qtWindow) {
            delete qtWindow.data();
        } else {
            xcb_destroy_window(conn(), window);
            xcb_flush(conn());
        }
    });
    // Ends the loop with code 1 after 8 s, so a preview that never closes fails the exec() check
    // instead of hanging the run.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(8000);

    QElapsedTimer clock;
    clock.start();
    // A result of 0 rules out the guard's exit code 1.
    QCOMPARE(QApplication::exec(), 0);
    // The loop must end within 5 s, well before the guard would fire.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!previewOpenAtQuit);
    QVERIFY(!preview.isVisible());
    // Exactly one DestroyNotify for the preview's own window reached the hook, and the hook took
    // exactly one event in the whole run.
    QCOMPARE(preview.ownDestroyNotifies, 1);
    QCOMPARE(preview.taken, 1);
}

void TestWin32::badHandleLeavesPreviewOpen_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("handle 0") << 0;
    QTest::newRow("names no window") << 1;
    QTest::newRow("pixmap") << 2;
}

void TestWin32::badHandleLeavesPreviewOpen()
{
    QFETCH(int, which);
    // Row 0 passes handle 0, row 1 an id that names nothing, and row 2 a pixmap.
    int handle = 0;
    if (which == 1) {
        handle = int(xcb_generate_id(conn()));
    } else if (which == 2) {
        const xcb_pixmap_t pixmap = createPixmap(123, 45);
        m_pixmaps.append(pixmap);
        handle = int(pixmap);
    }

    Preview preview(handle);
    // A handle that names no window leaves the preview on the root at 640 x 480.
    QCOMPARE(parentOf(xcb_window_t(preview.winId())), rootWindow());
    QCOMPARE(preview.size(), QSize(640, 480));

    // The preview's 1000 ms timer, found by its interval.
    QTimer *poll = timerOf(&preview, 1000);
    QVERIFY(poll);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // The string-based SIGNAL form; counts the frames delivered through drawEvent.
    QSignalSpy frames(&preview, SIGNAL(drawEvent(QImage*)));
    QSignalSpy polls(poll, &QTimer::timeout);
    // Two polls have run, and the animation with them.
    QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= 2, 10000);
    QVERIFY(preview.isVisible());
    QVERIFY(frames.count() > 0);
    QCOMPARE(preview.size(), QSize(640, 480));
    QCOMPARE(preview.image()->size(), QSize(640, 480));
    // The hook never took an event, and the bad handle left no error on the connection.
    QCOMPARE(preview.taken, 0);
    QCOMPARE(xcb_connection_has_error(conn()), 0);
}

void TestWin32::clientMessages_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("protocol");
    QTest::addColumn<uint>("data1");
    QTest::addColumn<bool>("closes");

    QTest::newRow("WM_DELETE_WINDOW") << QByteArray("WM_PROTOCOLS") << QByteArray("WM_DELETE_WINDOW")
                                      << uint(XCB_CURRENT_TIME) << true;
    QTest::newRow("WM_DELETE_WINDOW, other time") << QByteArray("WM_PROTOCOLS")
                                                  << QByteArray("WM_DELETE_WINDOW") << 123456u << true;
    // WM_TAKE_FOCUS and _NET_WM_PING reach the hook but must leave the preview open.
    QTest::newRow("WM_TAKE_FOCUS") << QByteArray("WM_PROTOCOLS") << QByteArray("WM_TAKE_FOCUS")
                                   << uint(XCB_CURRENT_TIME) << false;
    QTest::newRow("_NET_WM_PING") << QByteArray("WM_PROTOCOLS") << QByteArray("_NET_WM_PING")
                                  << 42u << false;
    // The delete atom under a type other than WM_PROTOCOLS must not close the preview.
    QTest::newRow("other type, delete word") << QByteArray("KESTRIN_TEST_MESSAGE")
                                             << QByteArray("WM_DELETE_WINDOW") << 0u << false;
}

void TestWin32::clientMessages()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, protocol);
    QFETCH(uint, data1);
    QFETCH(bool, closes);

    const xcb_window_t window = host(200, 150);
    Preview preview(static_cast<int>(window));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    // Atoms are server-wide, so interning by name gives the same ids the hook compares against.
    const xcb_atom_t protocolAtom = atom(protocol.constData());
    sendClientMessage(xcb_window_t(preview.winId()), atom(type.constData()), protocolAtom, data1);
    // Waits until the hook has recorded this protocol exactly once before checking the outcome.
    QTRY_COMPARE(preview.clientMessages.count(protocolAtom), 1);
    // The hook alone decides: Qt itself would also close on WM_DELETE_WINDOW.
    QCOMPARE(preview.taken, closes ? 1 : 0);
    QCOMPARE(preview.isVisible(), !closes);
}

void TestWin32::fullScreenCoversScreen()
{
    Kestrin1F window(nullptr);
    window.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The primary screen's geometry must not be empty, or the comparisons below would prove
    // nothing.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY(!screen.isEmpty());
    // The full-screen state arrives asynchronously, so the geometry and image size are polled.
    QTRY_COMPARE(window.geometry(), screen);
    QTRY_COMPARE(window.image()->size(), screen.size());
    const xcb_window_t self = xcb_window_t(window.winId());
    QCOMPARE(geometryOf(self).size(), screen.size());
    // The server agrees with Qt: the native size and screen position match the screen.
    QCOMPARE(screenPositionOf(self), screen.topLeft());
    window.close();
}

QTEST_MAIN(TestWin32)
#include "tst_win32.moc"
