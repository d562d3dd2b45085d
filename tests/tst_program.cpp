// The built program, run from the outside on an X display: which window each
// command line gives, how the full-screen window and the about dialog end,
// and how the preview lives and ends inside a host window of ours.
//
// Every run uses a copy of the executable in a directory of its own, since
// the settings file lives beside the executable. Runs that need no input are
// started together in the _data functions, so their start-up overlaps.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

#include "specialfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

namespace {

// Generous: the sanitizer build starts slowly, and CI machines are busy.
const int kStartTimeout = 20000;
const int kEndTimeout = 10000;

// From a cause to the process's real end: one poll period, and slack for a
// slow exit, LeakSanitizer's scan included. Still far from "never".
const int kPollPeriod = 1000;
const int kExitSlack = 4000;
const int kPromptEnd = kPollPeriod + kExitSlack;

// Wide enough that a stalled program still reads two moves as two.
const int kMoveSpacing = 350;

// ---- X11, on the test's own Qt connection to the same display ----------

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using XReply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *xconnection()
{
    return QX11Info::connection();
}

xcb_window_t xroot()
{
    return xcb_window_t(QX11Info::appRootWindow());
}

// Replies are fetched with an error pointer, so that a window that has just
// gone is a plain failure here and no error reaches Qt's event handler.
template <typename Reply, typename Cookie>
XReply<Reply> fetch(Reply *(*replyOf)(xcb_connection_t *, Cookie, xcb_generic_error_t **), Cookie cookie)
{
    xcb_generic_error_t *error = nullptr;
    XReply<Reply> reply(replyOf(xconnection(), cookie, &error));
    std::free(error);
    return reply;
}

xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = xconnection();
    auto reply = fetch(xcb_intern_atom_reply, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QVector<xcb_window_t> childrenOf(xcb_window_t window)
{
    xcb_connection_t *c = xconnection();
    auto tree = fetch(xcb_query_tree_reply, xcb_query_tree(c, window));
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    return QVector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

bool isViewable(xcb_window_t window)
{
    xcb_connection_t *c = xconnection();
    auto attributes = fetch(xcb_get_window_attributes_reply, xcb_get_window_attributes(c, window));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

qint64 pidOf(xcb_window_t window)
{
    static const xcb_atom_t netWmPid = atom("_NET_WM_PID");
    xcb_connection_t *c = xconnection();
    auto property = fetch(xcb_get_property_reply,
                          xcb_get_property(c, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1));
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) != 4)
        return -1;
    return *static_cast<const quint32 *>(xcb_get_property_value(property.get()));
}

struct XWindow
{
    xcb_window_t id = 0;
    xcb_window_t parent = 0;
    QRect geometry;   // relative to the parent
    QRect onScreen;   // relative to the root window
};

bool describe(xcb_window_t id, xcb_window_t parent, XWindow *out)
{
    xcb_connection_t *c = xconnection();
    auto geometry = fetch(xcb_get_geometry_reply, xcb_get_geometry(c, id));
    if (!geometry)
        return false;
    auto origin = fetch(xcb_translate_coordinates_reply, xcb_translate_coordinates(c, id, xroot(), 0, 0));
    if (!origin)
        return false;
    out->id = id;
    out->parent = parent;
    out->geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
    out->onScreen = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    return true;
}

// The viewable windows that process `pid` has made, anywhere under `top`.
void collectWindows(qint64 pid, xcb_window_t top, QVector<XWindow> *found)
{
    for (xcb_window_t child : childrenOf(top)) {
        if (!isViewable(child))
            continue;   // nothing under it is viewable either
        XWindow window;
        if (pidOf(child) == pid && describe(child, top, &window))
            found->append(window);
        collectWindows(pid, child, found);
    }
}

QVector<XWindow> windowsOf(qint64 pid, xcb_window_t top = 0)
{
    QVector<XWindow> found;
    collectWindows(pid, top ? top : xroot(), &found);
    return found;
}

xcb_window_t inputFocus()
{
    xcb_connection_t *c = xconnection();
    auto focus = fetch(xcb_get_input_focus_reply, xcb_get_input_focus(c));
    return focus ? focus->focus : xcb_window_t(XCB_NONE);
}

QRect screenRect()
{
    XWindow root;
    return describe(xroot(), 0, &root) ? root.geometry : QRect();
}

// Real input by XTEST, as a user would give it.
bool xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    if (!tool.waitForFinished(15000)) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QPoint pointerPosition()
{
    xcb_connection_t *c = xconnection();
    auto pointer = fetch(xcb_query_pointer_reply, xcb_query_pointer(c, xroot()));
    return pointer ? QPoint(pointer->root_x, pointer->root_y) : QPoint(-1, -1);
}

// Qt merges motion events that are queued together. The server is asked
// whether the pointer is there, so the motion event is on its way; whether
// the program has read it cannot be seen from here, so the spacing keeps the
// next move apart.
bool movePointer(int x, int y)
{
    if (!xdotool({"mousemove", QString::number(x), QString::number(y)}))
        return false;
    const QPoint target(x, y);
    const bool arrived = QTest::qWaitFor([&] { return pointerPosition() == target; }, 5000);
    QTest::qWait(kMoveSpacing);
    return arrived;
}

// Gives the window the keyboard, and waits until the server says it has it.
// Asked again while it has not: a window that maps meanwhile takes the focus
// for itself.
bool activate(xcb_window_t window)
{
    const QString id = QString::number(window);
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!xdotool({"windowactivate", id}))
            return false;
        if (QTest::qWaitFor([&] { return inputFocus() == window; }, 2000))
            return true;
    }
    return false;
}

int logicalDpi()
{
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
}

QSize aboutSize()
{
    const int dpiX = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchX());
    return QSize(dpiX * 4, logicalDpi() * 3);
}

// ---- screenshots --------------------------------------------------------

QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

struct Census
{
    qint64 black = 0;
    qint64 coloured = 0;   // neither black nor grey: the lines of a figure
    qint64 total = 0;
};

Census census(const QImage &image)
{
    Census result;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            if (r == 0 && g == 0 && b == 0)
                ++result.black;
            else if (r != g || g != b)
                ++result.coloured;
        }
    }
    result.total = qint64(image.width()) * image.height();
    return result;
}

bool showsAnimation(const QImage &shot)
{
    const Census c = census(shot);
    return c.total > 0 && c.black * 100 >= c.total * 95 && c.coloured >= 100;
}

// ---- a run of the program -----------------------------------------------

class Run
{
public:
    // The host, if any, belongs to the run and goes after the program.
    // `prepare`, if given, puts things beside the executable before it starts.
    explicit Run(const QStringList &arguments, const QByteArray &settings = QByteArray(),
                 std::unique_ptr<QWidget> host = nullptr,
                 const std::function<bool(const QString &settingsPath)> &prepare = nullptr)
        : m_host(std::move(host))
    {
        m_executable = m_dir.filePath("kestrin");
        if (!m_dir.isValid() || !QFile::copy(KESTRIN_EXECUTABLE, m_executable)
            || !QFile::setPermissions(m_executable, QFile::permissions(KESTRIN_EXECUTABLE)))
            return;
        if (!settings.isNull() && !writeSettings(settings))
            return;
        if (prepare && !prepare(settingsPath()))
            return;
        noteSettings();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program chooses its GL integration itself.
        environment.remove("QT_XCB_GL_INTEGRATION");
        // Qt warns without one, and the output is checked for silence.
        environment.insert("XDG_RUNTIME_DIR", m_dir.path());
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(m_dir.path());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_dir.filePath("output.txt"));
        // Noted as it happens: a later row would read the time too late.
        QObject::connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                         &m_process, [this] { m_endedAt = m_started.elapsed(); });
        m_process.start(m_executable, arguments);
        m_started.start();
        m_process.waitForStarted(kStartTimeout);
    }

    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kEndTimeout);
        }
        if (QTest::currentTestFailed())
            qWarning("program output:\n%s", output().constData());
        m_host.reset();
    }

    bool started() const { return m_process.state() == QProcess::Running; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }
    qint64 msecsSinceStart() const { return m_started.elapsed(); }
    QWidget *host() const { return m_host.get(); }
    void destroyHost()
    {
        m_host.reset();
        m_hostGoneAt = m_started.elapsed();
    }
    qint64 msecsFromHostGoneToEnd() const { return between(m_hostGoneAt, m_endedAt); }
    QString settingsPath() const { return m_dir.filePath("Kestrin.ini"); }

    QByteArray output() const
    {
        QFile file(m_dir.filePath("output.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    // An old time stamp makes any rewrite visible, however quick.
    bool writeSettings(const QByteArray &content)
    {
        QFile file(settingsPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
        return file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
    }

    // For a run under way: notes whether its window was up at the time.
    // What it writes is what settingsUntouched() compares with from then on.
    void writeSettingsWhileShown(const QByteArray &content)
    {
        m_shownWhenWritten = running() && !windowsOf(pid()).isEmpty() && writeSettings(content);
        m_writtenAt = m_started.elapsed();
        noteSettings();
    }
    bool shownWhenWritten() const { return m_shownWhenWritten; }
    qint64 msecsSinceWritten() const { return m_started.elapsed() - m_writtenAt; }
    qint64 msecsFromWriteToEnd() const { return between(m_writtenAt, m_endedAt); }

    // The settings file is as the test last left it: absent, or with the
    // same content and time stamp.
    bool settingsUntouched(const QByteArray &content) const
    {
        const QFileInfo now(settingsPath());
        if (!m_settingsExisted)
            return !now.exists();
        QFile file(settingsPath());
        return now.exists() && now.lastModified() == m_settingsTime
            && file.open(QIODevice::ReadOnly) && file.readAll() == content;
    }

    // Waits for a viewable window of the program under `top` (the root
    // window when 0) that `accept` takes.
    template <typename Accept>
    bool waitForWindow(XWindow *out, Accept accept, xcb_window_t top = 0)
    {
        // Counted from the start, so that runs started together fail together.
        const int timeout = int(qMax(kStartTimeout - msecsSinceStart(), qint64(2000)));
        return QTest::qWaitFor([&] {
            if (!running())
                return true;   // no window will come; reported below
            for (const XWindow &window : windowsOf(pid(), top)) {
                if (accept(window)) {
                    *out = window;
                    return true;
                }
            }
            return false;
        }, timeout) && running();
    }

    bool waitForAnyWindow(XWindow *out, xcb_window_t top = 0)
    {
        return waitForWindow(out, [](const XWindow &) { return true; }, top);
    }

    bool waitForFullScreen(XWindow *out)
    {
        const QRect screen = screenRect();
        return waitForWindow(out, [&](const XWindow &w) { return w.onScreen == screen; });
    }

    bool waitForEnd() { return QTest::qWaitFor([&] { return !running(); }, kEndTimeout); }

    bool endedCleanly() const
    {
        return m_process.state() == QProcess::NotRunning
            && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    // True when the program has not ended within `msecs` from now.
    bool stillRunningFor(qint64 msecs)
    {
        return !QTest::qWaitFor([&] { return !running(); }, int(qMax(msecs, qint64(0))));
    }

private:
    // Read now: QFileInfo would put off its look until first asked.
    void noteSettings()
    {
        const QFileInfo info(settingsPath());
        m_settingsExisted = info.exists();
        m_settingsTime = info.lastModified();
    }

    // -1 while either has not happened.
    static qint64 between(qint64 from, qint64 to) { return from < 0 || to < 0 ? -1 : to - from; }

    std::unique_ptr<QWidget> m_host;
    QTemporaryDir m_dir;
    QString m_executable;
    bool m_settingsExisted = false;
    QDateTime m_settingsTime;
    QProcess m_process;
    QElapsedTimer m_started;   // the clock of the times below
    qint64 m_endedAt = -1;
    qint64 m_hostGoneAt = -1;
    qint64 m_writtenAt = -1;
    bool m_shownWhenWritten = false;
};

// A window of ours that the preview goes into.
std::unique_ptr<QWidget> makeHost(const QSize &size)
{
    std::unique_ptr<QWidget> host(new QWidget);
    host->setWindowTitle("preview host");
    host->resize(size);
    host->show();
    if (!QTest::qWaitForWindowExposed(host.get()))
        qWarning("preview host not exposed");
    return host;
}

QString handleOf(QWidget *host)
{
    return QString::number(host->winId());
}

const QSize kHostSize(320, 240);

// ---- hostile settings ---------------------------------------------------

// What stands where the settings file goes.
enum class Hostile {
    Polygon, List, MarkedListWhileRunning, Fifo, FifoWhileRunning, Directory, Socket
};

const struct {
    Hostile hostile;
    const char *name;
} kHostiles[] = {
    {Hostile::Polygon, "polygon value"},
    {Hostile::List, "list value"},
    {Hostile::MarkedListWhileRunning, "UTF-8 marked list written while running"},
    {Hostile::Fifo, "FIFO"},
    {Hostile::FifoWhileRunning, "FIFO made while running"},
    {Hostile::Directory, "directory"},
    {Hostile::Socket, "socket"},
};

// In INI escapes, as a tester wrote them: a polygon and a list of 2^31 - 1
// elements, decoded by QDataStream when a value of the section is read.
// The marked list begins with the UTF-8 mark, and so does its value: QSettings
// reads a file that is new to it as UTF-8, which drops the value's mark.
QByteArray hostileContent(Hostile hostile)
{
    switch (hostile) {
    case Hostile::Polygon: return "[General]\n2F=@Variant(\\0\\0\\0G\\x7f\\xff\\xff\\xff)\n";
    case Hostile::List: return "[General]\n2F=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n";
    case Hostile::MarkedListWhileRunning:
        return "\xef\xbb\xbf[General]\n2F=\xef\xbb\xbf@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n";
    default: return QByteArray();
    }
}

// Cases that put their path in place only once the program is up.
bool whileRunning(Hostile hostile)
{
    return hostile == Hostile::MarkedListWhileRunning || hostile == Hostile::FifoWhileRunning;
}

// The settings file a run starts with.
QByteArray contentAtStart(Hostile hostile)
{
    return whileRunning(hostile) ? QByteArray() : hostileContent(hostile);
}

// For a run that is up: what a while-running case puts in place. True when
// it is there, or when the case has nothing to do then.
bool putInPlaceWhileRunning(Run &run, Hostile hostile)
{
    switch (hostile) {
    case Hostile::MarkedListWhileRunning:
        run.writeSettingsWhileShown(hostileContent(hostile));
        return run.shownWhenWritten();
    case Hostile::FifoWhileRunning: return makeFifo(run.settingsPath());
    default: return true;
    }
}

// What the run's directory gets before the program starts.
std::function<bool(const QString &)> prepareFor(Hostile hostile)
{
    switch (hostile) {
    case Hostile::Fifo: return makeFifo;
    case Hostile::Directory: return [](const QString &path) { return QDir().mkdir(path); };
    case Hostile::Socket: return makeSocket;
    default: return nullptr;
    }
}

// The settings path holds what the case put there, unchanged; asked
// without opening it, which would block on a FIFO.
bool hostileUntouched(const Run &run, Hostile hostile)
{
    struct stat info;
    if (::lstat(QFile::encodeName(run.settingsPath()).constData(), &info) != 0)
        return false;
    switch (hostile) {
    case Hostile::Polygon:
    case Hostile::List:
    case Hostile::MarkedListWhileRunning: return run.settingsUntouched(hostileContent(hostile));
    case Hostile::Fifo:
    case Hostile::FifoWhileRunning: return S_ISFIFO(info.st_mode);
    case Hostile::Directory: return S_ISDIR(info.st_mode);
    case Hostile::Socket: return S_ISSOCK(info.st_mode);
    }
    return false;
}

// A window manager's close request (ICCCM WM_DELETE_WINDOW).
bool requestClose(xcb_window_t window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    if (event.type == XCB_ATOM_NONE || event.data.data32[0] == XCB_ATOM_NONE)
        return false;
    xcb_send_event(xconnection(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    return xcb_flush(xconnection()) > 0;
}

// Two polls of the preview, with room for a slow one.
const int kTwoPolls = 2 * kPollPeriod + 500;

} // namespace

Q_DECLARE_METATYPE(Hostile)

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void dispatch_data();
    void dispatch();

    void fullScreenDraws();
    void fullScreenEndsOnTwelfthMove();
    void fullScreenEndsOnInput_data();
    void fullScreenEndsOnInput();

    void previewEndsWithItsHost_data();
    void previewEndsWithItsHost();
    void previewPollsFlags_data();
    void previewPollsFlags();
    void previewWithoutHost_data();
    void previewWithoutHost();

    void aboutEnds_data();
    void aboutEnds();

    void hostileSettingsFullScreen_data();
    void hostileSettingsFullScreen();
    void hostileSettings_data();
    void hostileSettings();

private:
    // Runs started together by a _data function, one per row.
    std::map<QByteArray, std::unique_ptr<Run>> m_batch;
    std::unique_ptr<Run> takeRun();
    void waitForBatchWindows();
    void launch(const char *row, const QStringList &arguments,
                const QByteArray &settings = QByteArray(), std::unique_ptr<QWidget> host = nullptr);
    // Since every run of the batch was up with its hostile settings in place.
    QElapsedTimer m_hostileSince;
};

std::unique_ptr<Run> TestProgram::takeRun()
{
    auto it = m_batch.find(QTest::currentDataTag());
    if (it == m_batch.end())
        return nullptr;
    std::unique_ptr<Run> run = std::move(it->second);
    m_batch.erase(it);
    return run;
}

void TestProgram::waitForBatchWindows()
{
    const bool allUp = QTest::qWaitFor([&] {
        for (const auto &entry : m_batch) {
            if (entry.second->running() && windowsOf(entry.second->pid()).isEmpty())
                return false;
        }
        return true;
    }, kStartTimeout);
    if (!allUp)
        qWarning("not every run showed a window; its row will tell");
}

void TestProgram::launch(const char *row, const QStringList &arguments,
                         const QByteArray &settings, std::unique_ptr<QWidget> host)
{
    m_batch[row].reset(new Run(arguments, settings, std::move(host)));
}

void TestProgram::initTestCase()
{
    QVERIFY2(QX11Info::isPlatformX11(), "needs the xcb platform");
    QVERIFY(QFile::exists(KESTRIN_EXECUTABLE));
    QVERIFY(screenRect().isValid());
    QVERIFY(xdotool({"version"}));
}

void TestProgram::cleanupTestCase()
{
    m_batch.clear();
}

void TestProgram::dispatch_data()
{
    m_batch.clear();
    QTest::addColumn<QString>("mode");

    const struct {
        const char *row;
        QStringList arguments;
        const char *mode;
    } rows[] = {
        {"/s", {"/s"}, "full screen"},
        {"/S", {"/S"}, "full screen"},
        {"/s with more arguments", {"/s", "extra", "args"}, "full screen"},
        {"/p host", {"/p"}, "preview"},
        {"/P host", {"/P"}, "preview"},
        {"no argument", {}, "about"},
        {"empty argument", {""}, "about"},
        {"-s", {"-s"}, "about"},
        {"/p:123", {"/p:123"}, "about"},
        {"/sx", {"/sx"}, "about"},
    };
    for (const auto &row : rows) {
        QTest::newRow(row.row) << QString(row.mode);
        if (QString(row.mode) == "preview") {
            std::unique_ptr<QWidget> host = makeHost(kHostSize);
            const QStringList arguments = row.arguments + QStringList(handleOf(host.get()));
            launch(row.row, arguments, QByteArray(), std::move(host));
        } else {
            launch(row.row, row.arguments);
        }
    }
}

void TestProgram::dispatch()
{
    QFETCH(QString, mode);
    std::unique_ptr<Run> run = takeRun();
    QVERIFY(run);
    QVERIFY(run->started());

    XWindow window;
    if (mode == "full screen") {
        QVERIFY2(run->waitForFullScreen(&window), "no full-screen window");
    } else if (mode == "preview") {
        const xcb_window_t host = xcb_window_t(run->host()->winId());
        QVERIFY2(run->waitForAnyWindow(&window, host), "no window inside the host");
        QCOMPARE(window.parent, host);
        QCOMPARE(window.geometry, QRect(QPoint(0, 0), kHostSize));
        QVERIFY(childrenOf(host).contains(window.id));
    } else {
        QVERIFY2(run->waitForAnyWindow(&window), "no window");
        QCOMPARE(window.onScreen.size(), aboutSize());
    }
    // The one window of its mode, and nothing else on screen.
    QCOMPARE(windowsOf(run->pid()).size(), 1);
    QVERIFY(run->running());
}

void TestProgram::fullScreenDraws()
{
    Run run({"/s"});
    XWindow window;
    QVERIFY2(run.waitForFullScreen(&window), "no full-screen window");

    // Black all over, with the lines of one figure in colour.
    QImage first;
    QTRY_VERIFY_WITH_TIMEOUT(showsAnimation(first = grabScreen()), kStartTimeout);
    QCOMPARE(first.size(), screenRect().size());
    QImage later;
    QTRY_VERIFY_WITH_TIMEOUT((later = grabScreen()) != first, 10000);
    QVERIFY(showsAnimation(later));
    QVERIFY(run.running());
}

void TestProgram::fullScreenEndsOnTwelfthMove()
{
    QVERIFY(xdotool({"mousemove", "5", "5"}));
    Run run({"/s"});
    XWindow window;
    QVERIFY2(run.waitForFullScreen(&window), "no full-screen window");
    QTRY_VERIFY_WITH_TIMEOUT(showsAnimation(grabScreen()), kStartTimeout);

    // Distinct positions: a warp to where the pointer is gives no event.
    for (int move = 1; move <= 11; ++move) {
        QVERIFY(movePointer(100 + 60 * move, 80 + 40 * move));
        QVERIFY2(run.running(), qPrintable(QString("ended at move %1").arg(move)));
    }
    QVERIFY2(run.stillRunningFor(500), "ended before the twelfth move");

    QVERIFY(movePointer(1000, 700));
    QVERIFY2(run.waitForEnd(), "still running after the twelfth move");
    QVERIFY(run.endedCleanly());
}

void TestProgram::fullScreenEndsOnInput_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<bool>("needsKeyboard");

    QTest::newRow("key") << QStringList{"key", "a"} << true;
    QTest::newRow("modifier key alone") << QStringList{"key", "Shift_L"} << true;
    QTest::newRow("left click") << QStringList{"click", "1"} << false;
    QTest::newRow("right click") << QStringList{"click", "3"} << false;
}

void TestProgram::fullScreenEndsOnInput()
{
    QFETCH(QStringList, input);
    QFETCH(bool, needsKeyboard);

    Run run({"/s"});
    XWindow window;
    QVERIFY2(run.waitForFullScreen(&window), "no full-screen window");
    if (needsKeyboard)
        QVERIFY2(activate(window.id), "window did not get the keyboard");

    QVERIFY(run.running());
    QVERIFY(xdotool(input));
    QVERIFY2(run.waitForEnd(), "still running after the input");
    QVERIFY(run.endedCleanly());
}

void TestProgram::previewEndsWithItsHost_data()
{
    m_batch.clear();
    // The host may go at any point of a frame: a preview that dies with it
    // must not leave Qt talking to its dead window. Several runs, each host
    // destroyed a few milliseconds after the one before, catch it.
    const int kRuns = 20;
    QTest::addColumn<bool>("inHost");
    QVector<QByteArray> rows;
    for (int i = 0; i < kRuns; ++i) {
        rows.append("run " + QByteArray::number(i + 1));
        std::unique_ptr<QWidget> host = makeHost(kHostSize);
        const QString handle = handleOf(host.get());
        launch(rows.last().constData(), {"/p", handle}, QByteArray(), std::move(host));
    }
    for (const QByteArray &row : rows) {
        Run *run = m_batch[row.constData()].get();
        XWindow window;
        QTest::newRow(row.constData())
            << run->waitForAnyWindow(&window, xcb_window_t(run->host()->winId()));
    }
    for (const QByteArray &row : rows) {
        m_batch[row.constData()]->destroyHost();
        QTest::qWait(7);
    }
}

void TestProgram::previewEndsWithItsHost()
{
    QFETCH(bool, inHost);
    std::unique_ptr<Run> run = takeRun();
    QVERIFY(run);
    QVERIFY2(inHost, "no window inside the host");

    QVERIFY2(run->waitForEnd(), "still running after its host went");
    QVERIFY(run->endedCleanly());
    const qint64 took = run->msecsFromHostGoneToEnd();
    QVERIFY2(took >= 0 && took < kPromptEnd, qPrintable(QString::number(took)));
    // As on Windows, where the window still exists during its WM_DESTROY.
    QCOMPARE(run->output(), QByteArray());
}

void TestProgram::previewPollsFlags_data()
{
    m_batch.clear();
    QTest::addColumn<bool>("ends");

    const struct {
        const char *row;
        QByteArray settings;
        bool ends;
    } rows[] = {
        {"1F true", "[General]\n1F=true\n", true},
        {"3F true", "[General]\n3F=true\n", true},
        {"1F false, 3F true", "[General]\n1F=false\n3F=true\n", true},
        {"only 2F true", "[General]\n1F=false\n2F=true\n3F=false\n", false},
    };
    for (const auto &row : rows) {
        QTest::newRow(row.row) << row.ends;
        std::unique_ptr<QWidget> host = makeHost(kHostSize);
        const QString handle = handleOf(host.get());
        launch(row.row, {"/p", handle}, QByteArray(), std::move(host));
    }
    // Written while the previews run, all at once: the next poll must see it.
    waitForBatchWindows();
    for (const auto &row : rows)
        m_batch[row.row]->writeSettingsWhileShown(row.settings);
}

void TestProgram::previewPollsFlags()
{
    QFETCH(bool, ends);
    std::unique_ptr<Run> run = takeRun();
    QVERIFY(run);
    QVERIFY2(run->shownWhenWritten(), "no preview running when the settings were written");

    if (ends) {
        QVERIFY2(run->waitForEnd(), "still running with the flag set");
        QVERIFY(run->endedCleanly());
        const qint64 took = run->msecsFromWriteToEnd();
        QVERIFY2(took >= 0 && took < kPromptEnd, qPrintable(QString::number(took)));
    } else {
        // Two polls or more after the write.
        QVERIFY2(run->stillRunningFor(2500 - run->msecsSinceWritten()),
                 "ended on a flag that the preview does not read");
    }
}

void TestProgram::previewWithoutHost_data()
{
    m_batch.clear();
    QTest::addColumn<QStringList>("arguments");

    // A window of ours that has gone: its number names no window.
    xcb_window_t gone = 0;
    {
        QWidget window;
        gone = xcb_window_t(window.winId());
    }
    xcb_connection_t *c = xconnection();
    xcb_flush(c);
    fetch(xcb_get_input_focus_reply, xcb_get_input_focus(c));   // a round trip: it is gone now

    const struct {
        const char *row;
        QStringList arguments;
    } rows[] = {
        {"not a number", {"/p", "abc"}},
        {"beyond 32 bits", {"/p", "99999999999"}},
        {"no handle", {"/p"}},
        {"no such window", {"/p", QString::number(gone)}},
    };
    for (const auto &row : rows) {
        QTest::newRow(row.row) << row.arguments;
        launch(row.row, row.arguments);
    }
}

void TestProgram::previewWithoutHost()
{
    std::unique_ptr<Run> run = takeRun();
    QVERIFY(run);

    // It shows its animation somewhere, keeps a size, and goes on running.
    XWindow window;
    QVERIFY2(run->waitForAnyWindow(&window), "no window");
    QVERIFY(!window.geometry.isEmpty());
    QVERIFY2(run->stillRunningFor(2500), "ended without a host");
    QVERIFY(!windowsOf(run->pid()).isEmpty());
}

void TestProgram::aboutEnds_data()
{
    m_batch.clear();
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("settings");   // null: no settings file

    const QByteArray content = "[General]\n1F=false\n2F=true\n3F=false\n";
    const struct {
        const char *row;
        const char *key;
        QByteArray settings;
    } rows[] = {
        {"Return, no settings file", "Return", QByteArray()},
        {"Return, settings file", "Return", content},
        {"keypad Enter, settings file", "KP_Enter", content},
        {"Escape, no settings file", "Escape", QByteArray()},
        {"Escape, settings file", "Escape", content},
    };
    for (const auto &row : rows) {
        QTest::newRow(row.row) << QString(row.key) << row.settings;
        launch(row.row, {}, row.settings);
    }
    // All dialogs up before any is given the keyboard, so that none maps
    // later and takes the focus from the one being tested.
    waitForBatchWindows();
}

void TestProgram::aboutEnds()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, settings);
    std::unique_ptr<Run> run = takeRun();
    QVERIFY(run);

    XWindow window;
    QVERIFY2(run->waitForAnyWindow(&window), "no window");
    QCOMPARE(window.onScreen.size(), aboutSize());
    QVERIFY2(activate(window.id), "dialog did not get the keyboard");
    QVERIFY(run->running());

    QVERIFY(xdotool({"key", key}));
    QVERIFY2(run->waitForEnd(), "still running after the key");
    QVERIFY(run->endedCleanly());
    QVERIFY2(run->settingsUntouched(settings), "settings file changed");
}

// The full-screen mode with each hostile settings path: it shows, stays,
// and ends on a click, as with no file. One at a time: the click goes to
// whichever full-screen window is on top.
void TestProgram::hostileSettingsFullScreen_data()
{
    QTest::addColumn<Hostile>("hostile");
    for (const auto &h : kHostiles)
        QTest::newRow(h.name) << h.hostile;
}

void TestProgram::hostileSettingsFullScreen()
{
    QFETCH(Hostile, hostile);
    Run run({"/s"}, contentAtStart(hostile), nullptr, prepareFor(hostile));
    QVERIFY(run.started());
    XWindow window;
    QVERIFY2(run.waitForFullScreen(&window), "no full-screen window");
    QVERIFY(putInPlaceWhileRunning(run, hostile));
    QVERIFY2(run.stillRunningFor(kTwoPolls), "ended by itself");

    QVERIFY(xdotool({"click", "1"}));
    QVERIFY2(run.waitForEnd(), "still running after the click");
    QVERIFY(run.endedCleanly());
    QVERIFY(hostileUntouched(run, hostile));
}

// The preview, in a host and without one, and the about dialog, with each
// hostile settings path: each polls or opens the settings, keeps running,
// and ends the way it ends with no file, as promptly.
void TestProgram::hostileSettings_data()
{
    m_batch.clear();
    QTest::addColumn<Hostile>("hostile");
    QTest::addColumn<QString>("mode");

    for (const char *mode : {"/p host", "/p 0", "about"}) {
        for (const auto &h : kHostiles) {
            const QByteArray row = QByteArray(mode) + ", " + h.name;
            QTest::newRow(row.constData()) << h.hostile << QString(mode);
            std::unique_ptr<QWidget> host;
            QStringList arguments;
            if (QByteArray(mode) == "/p host") {
                host = makeHost(kHostSize);
                arguments = QStringList{"/p", handleOf(host.get())};
            } else if (QByteArray(mode) == "/p 0") {
                arguments = QStringList{"/p", "0"};
            }
            m_batch[row].reset(new Run(arguments, contentAtStart(h.hostile), std::move(host),
                                       prepareFor(h.hostile)));
        }
    }
    waitForBatchWindows();
    // Checked in each row: what is in place there.
    for (const auto &h : kHostiles) {
        if (!whileRunning(h.hostile))
            continue;
        for (const char *mode : {"/p host", "/p 0", "about"}) {
            const std::unique_ptr<Run> &run = m_batch[QByteArray(mode) + ", " + h.name];
            if (run->running())
                putInPlaceWhileRunning(*run, h.hostile);
        }
    }
    m_hostileSince.start();
}

void TestProgram::hostileSettings()
{
    QFETCH(Hostile, hostile);
    QFETCH(QString, mode);
    std::unique_ptr<Run> run = takeRun();
    QVERIFY(run);
    QVERIFY2(run->started(), "not running: it never started, or it has ended already");

    XWindow window;
    if (mode == "/p host")
        QVERIFY2(run->waitForAnyWindow(&window, xcb_window_t(run->host()->winId())),
                 "no window inside the host");
    else
        QVERIFY2(run->waitForAnyWindow(&window), "no window");
    if (whileRunning(hostile))
        QVERIFY(hostileUntouched(*run, hostile));
    QVERIFY2(run->stillRunningFor(kTwoPolls - m_hostileSince.elapsed()), "ended by itself");

    QElapsedTimer ending;
    if (mode == "/p host") {
        run->destroyHost();
    } else if (mode == "/p 0") {
        QVERIFY(requestClose(window.id));
    } else {
        QVERIFY2(activate(window.id), "dialog did not get the keyboard");
        QVERIFY(xdotool({"key", "Return"}));   // OK: opens the settings
    }
    ending.start();
    QVERIFY2(run->waitForEnd(), "still running after its ending");
    QVERIFY(run->endedCleanly());
    QVERIFY2(ending.elapsed() < kPromptEnd, qPrintable(QString::number(ending.elapsed())));
    QVERIFY(hostileUntouched(*run, hostile));
}

int main(int argc, char *argv[])
{
    // Raster only, like the program; spares the test Mesa's start-up.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication application(argc, argv);
    TestProgram test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program.moc"
