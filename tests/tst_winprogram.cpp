// The Windows program, run as the system runs a screen saver: which window
// each command line gives, how the about dialog and the full-screen window
// end, and how the preview lives and ends inside a host window of another
// process. Everything is read through the Win32 API and exit codes; under
// Wine a foreign child window is placed but not drawn, so no pixels.
//
// Every run uses its own copy of the gathered program folder, since the
// settings file lives beside the executable.
#include "platform/win32.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include <memory>

namespace {

// Wine starts a Qt program in one to three seconds; a busy machine takes more.
const int kStartTimeout = 30000;
const int kEndTimeout = 10000;

// From a cause to the process's end: the settings poll's period, and slack
// for Wine's process teardown. Still far from "never".
const int kPollPeriod = 1000;
const int kExitSlack = 2000;
const int kPromptEnd = kPollPeriod + kExitSlack;

// Wide enough that a program that stalls still reads two moves as two.
const int kMoveSpacing = 250;

// An access violation's exit code as a Windows process sees it; a Unix
// parent of Wine's loader sees 5.
const int kAccessViolation = int(0xC0000005u);

const QSize kHostSize(320, 240);

// Wine maps the Unix root to drive Z:; a path from the build machine
// names its files there.
QString hostPath(const QString &path)
{
    if (path.startsWith('/') && !QFileInfo::exists(path))
        return "Z:" + path;
    return path;
}

QString distDir()
{
    return hostPath(KESTRIN_DIST_DIR);
}

QString hostExecutable()
{
    return hostPath(KESTRIN_HOST_EXECUTABLE);
}

// ---- windows, through the Win32 API -------------------------------------

DWORD processOf(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

struct WindowSearch
{
    DWORD pid;
    QVector<HWND> found;
};

BOOL CALLBACK collectVisible(HWND window, LPARAM parameter)
{
    WindowSearch *search = reinterpret_cast<WindowSearch *>(parameter);
    if (IsWindowVisible(window) && processOf(window) == search->pid)
        search->found.append(window);
    return TRUE;
}

// The visible top-level windows of the process.
QVector<HWND> topWindowsOf(qint64 pid)
{
    WindowSearch search{DWORD(pid), {}};
    EnumWindows(collectVisible, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The windows of the process anywhere under `top`, shown or not.
BOOL CALLBACK collectAll(HWND window, LPARAM parameter)
{
    WindowSearch *search = reinterpret_cast<WindowSearch *>(parameter);
    if (processOf(window) == search->pid)
        search->found.append(window);
    return TRUE;
}

QVector<HWND> childWindowsOf(HWND top, qint64 pid)
{
    WindowSearch search{DWORD(pid), {}};
    EnumChildWindows(top, collectAll, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

QRect toQRect(const RECT &r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

QRect windowRect(HWND window)
{
    RECT r;
    return GetWindowRect(window, &r) ? toQRect(r) : QRect();
}

// The client area in screen coordinates.
QRect clientOnScreen(HWND window)
{
    RECT r;
    if (!GetClientRect(window, &r))
        return QRect();
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT *>(&r), 2);
    return toQRect(r);
}

QSize clientSize(HWND window)
{
    RECT r;
    return GetClientRect(window, &r) ? QSize(r.right - r.left, r.bottom - r.top) : QSize();
}

QRect screenRect()
{
    return QRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

QSize logicalDpi()
{
    HDC screen = GetDC(nullptr);
    const QSize dpi(GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    return dpi;
}

// ---- real input, as a user gives it ---------------------------------------

// The system's own count of pointer moves, seen before any window gets them:
// it tells whether Wine adds moves of its own to the ones sent here.
int g_pointerMoves = 0;
HHOOK g_mouseHook = nullptr;

LRESULT CALLBACK countMoves(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == WM_MOUSEMOVE)
        ++g_pointerMoves;
    return CallNextHookEx(g_mouseHook, code, wParam, lParam);
}

QPoint cursorPosition()
{
    POINT p;
    return GetCursorPos(&p) ? QPoint(p.x, p.y) : QPoint(-1, -1);
}

bool sendInput(INPUT *inputs, UINT count)
{
    return SendInput(count, inputs, sizeof(INPUT)) == count;
}

// Absolute coordinates run from 0 to 65535 over the primary screen.
bool sendPointerTo(const QPoint &target)
{
    const QRect screen = screenRect();
    INPUT input;
    ZeroMemory(&input, sizeof input);
    input.type = INPUT_MOUSE;
    input.mi.dx = LONG((target.x() * 65536 + screen.width() - 1) / screen.width());
    input.mi.dy = LONG((target.y() * 65536 + screen.height() - 1) / screen.height());
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return sendInput(&input, 1);
}

// One move, delivered: the system has the pointer there and has counted
// exactly one move for it. The spacing keeps the next move apart, since
// moves queued together may be merged.
bool movePointer(const QPoint &target, QString *why)
{
    const int before = g_pointerMoves;
    if (!sendPointerTo(target)) {
        *why = "SendInput refused the move";
        return false;
    }
    if (!QTest::qWaitFor([&] { return cursorPosition() == target && g_pointerMoves > before; }, 5000)) {
        *why = QString("pointer at (%1, %2), %3 moves counted")
                   .arg(cursorPosition().x()).arg(cursorPosition().y()).arg(g_pointerMoves - before);
        return false;
    }
    QTest::qWait(kMoveSpacing);
    if (g_pointerMoves - before != 1) {
        *why = QString("%1 moves counted for one").arg(g_pointerMoves - before);
        return false;
    }
    return true;
}

// Waits until no pointer move has come for `msecs`.
bool waitForQuietPointer(int msecs, QString *why)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QElapsedTimer sinceMove;
    sinceMove.start();
    int seen = g_pointerMoves;
    while (sinceMove.elapsed() < msecs) {
        if (sinceStart.elapsed() > kStartTimeout) {
            *why = QString("the pointer still moves by itself, %1 moves").arg(g_pointerMoves);
            return false;
        }
        QTest::qWait(50);
        if (g_pointerMoves != seen) {
            seen = g_pointerMoves;
            sinceMove.restart();
        }
    }
    return true;
}

bool pressKey(WORD key)
{
    INPUT inputs[2];
    ZeroMemory(inputs, sizeof inputs);
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = key;
    inputs[1] = inputs[0];
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return sendInput(inputs, 2);
}

// Keys go to the foreground window; asked again while another has it, as a
// window that appears meanwhile takes the foreground for itself.
bool bringToFront(HWND window)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        SetForegroundWindow(window);
        if (QTest::qWaitFor([&] { return GetForegroundWindow() == window; }, 2000))
            return true;
    }
    return false;
}

// ---- the preview host, a process of its own -----------------------------

class Host
{
public:
    explicit Host(const QSize &clientArea)
    {
        m_process.setProgram(hostExecutable());
        m_process.setArguments({QString::number(clientArea.width()), QString::number(clientArea.height())});
        m_process.start();
        if (!m_process.waitForStarted(kStartTimeout))
            return;
        if (!QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() != QProcess::Running; },
                             kStartTimeout))
            return;
        bool ok = false;
        const qulonglong handle = m_process.readLine().trimmed().toULongLong(&ok);
        if (ok)
            m_window = reinterpret_cast<HWND>(quintptr(handle));
    }

    ~Host()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(kEndTimeout))
                m_process.kill();
            m_process.waitForFinished(kEndTimeout);
        }
    }

    HWND window() const { return m_window; }
    QString handle() const { return QString::number(quintptr(m_window)); }

    // Asks the host to destroy its window, and waits until it has.
    bool destroyWindow()
    {
        if (m_process.write("\n") != 1)
            return false;
        m_process.waitForBytesWritten(kEndTimeout);
        m_output.clear();
        const bool done = QTest::qWaitFor([&] {
            m_output += m_process.readAll();
            return m_output.contains("destroyed") || m_process.state() != QProcess::Running;
        }, kEndTimeout);
        return done && m_output.contains("destroyed") && !IsWindow(m_window);
    }

private:
    QProcess m_process;
    QByteArray m_output;
    HWND m_window = nullptr;
};

// ---- a run of the program -----------------------------------------------

// Hard links where the file system has them, copies elsewhere.
bool cloneTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).path()))
            return false;
        if (!CreateHardLinkW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(target).utf16()),
                             reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(source).utf16()), nullptr)
            && !QFile::copy(source, target))
            return false;
    }
    return true;
}

class Run
{
public:
    explicit Run(const QStringList &arguments, const QByteArray &settings = QByteArray())
        : m_dir(QDir::current().filePath("run-XXXXXX"))
    {
        if (!m_dir.isValid() || !cloneTree(distDir(), m_dir.path()))
            return;
        if (!settings.isNull() && !writeSettings(settings))
            return;
        m_process.setWorkingDirectory(m_dir.path());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_dir.filePath("output.txt"));
        // Noted as it happens: a later check would read the time too late.
        QObject::connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                         &m_process, [this] { m_endedAt = m_clock.elapsed(); });
        m_process.start(m_dir.filePath("kestrin.scr"), arguments);
        m_clock.start();
        m_process.waitForStarted(kStartTimeout);
    }

    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kEndTimeout);
        }
        if (QTest::currentTestFailed()) {
            QFile file(m_dir.filePath("output.txt"));
            if (file.open(QIODevice::ReadOnly))
                qWarning("program output:\n%s", file.readAll().constData());
        }
        // A crashed program's files stay open a while after its end, until
        // Wine has finished with it.
        if (!QTest::qWaitFor([&] { return QDir(m_dir.path()).removeRecursively(); }, kEndTimeout))
            qWarning("could not remove %s", qPrintable(m_dir.path()));
    }

    bool started() const { return m_process.state() == QProcess::Running; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }
    qint64 now() const { return m_clock.elapsed(); }
    qint64 endedAt() const { return m_endedAt; }

    bool writeSettings(const QByteArray &content)
    {
        QFile file(m_dir.filePath("Kestrin.ini"));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    // Waits for a window of the program that `find` gives; null if none
    // comes or the program ends first.
    template <typename Find>
    HWND waitForWindow(Find find)
    {
        HWND window = nullptr;
        const bool settled = QTest::qWaitFor([&] {
            if (!running())
                return true;
            window = find();
            return window != nullptr;
        }, kStartTimeout);
        return settled && running() ? window : nullptr;
    }

    HWND waitForTopWindow()
    {
        return waitForWindow([&]() -> HWND {
            const QVector<HWND> windows = topWindowsOf(pid());
            return windows.isEmpty() ? nullptr : windows.first();
        });
    }

    HWND waitForFullScreen()
    {
        return waitForWindow([&]() -> HWND {
            for (HWND window : topWindowsOf(pid()))
                if (windowRect(window) == screenRect())
                    return window;
            return nullptr;
        });
    }

    // Shown, not only made: the preview enters the host while it is built,
    // and a host that goes before the preview is shown is another case.
    HWND waitForChildOf(HWND host)
    {
        return waitForWindow([&]() -> HWND {
            for (HWND window : childWindowsOf(host, pid()))
                if (IsWindowVisible(window))
                    return window;
            return nullptr;
        });
    }

    bool waitForEnd() { return QTest::qWaitFor([&] { return !running(); }, kEndTimeout); }

    bool endedCleanly() const
    {
        return m_process.state() == QProcess::NotRunning
            && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    QString ending() const
    {
        if (running())
            return "still running";
        return QString("exit status %1, exit code %2%3")
            .arg(m_process.exitStatus() == QProcess::NormalExit ? "normal" : "crash")
            .arg(m_process.exitCode())
            .arg(m_process.exitCode() == kAccessViolation ? " (an access violation)" : "");
    }

    // True when the program has not ended within `msecs` from now.
    bool stillRunningFor(qint64 msecs)
    {
        return !QTest::qWaitFor([&] { return !running(); }, int(qMax(msecs, qint64(0))));
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QElapsedTimer m_clock;
    qint64 m_endedAt = -1;
};

// Gives `window` the keyboard, presses `key`, and waits for a clean end.
bool keyEndsRun(Run *run, HWND window, WORD key, QString *why)
{
    if (!bringToFront(window))
        *why = "the window did not come to the front";
    else if (!run->running() || !pressKey(key))
        *why = "could not press the key: " + run->ending();
    else if (!run->waitForEnd())
        *why = "still running after the key";
    else if (!run->endedCleanly())
        *why = run->ending();
    else
        return true;
    return false;
}

} // namespace

class TestWinProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void aboutEndsOnKey_data();
    void aboutEndsOnKey();
    void fullScreenCoversScreenAndEndsOnKey();
    void fullScreenEndsOnTwelfthMove();
    void previewFillsHost();
    void previewEndsWithItsHost_data();
    void previewEndsWithItsHost();
    void previewEndsOnFlag_data();
    void previewEndsOnFlag();
    void previewWithoutHost_data();
    void previewWithoutHost();
};

void TestWinProgram::initTestCase()
{
    QVERIFY2(QFileInfo::exists(distDir() + "/kestrin.scr"), qPrintable(distDir()));
    QVERIFY2(QFileInfo::exists(distDir() + "/platforms/qwindows.dll"), "the folder lacks the platform plugin");
    QVERIFY2(QFileInfo::exists(hostExecutable()), qPrintable(hostExecutable()));
    QVERIFY(screenRect().isValid());
    g_mouseHook = SetWindowsHookExW(WH_MOUSE_LL, countMoves, GetModuleHandleW(nullptr), 0);
    QVERIFY2(g_mouseHook, "no low-level mouse hook");
}

void TestWinProgram::cleanupTestCase()
{
    if (g_mouseHook)
        UnhookWindowsHookEx(g_mouseHook);
    g_mouseHook = nullptr;
}

void TestWinProgram::aboutEndsOnKey_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("key");

    QTest::newRow("no argument, Escape") << QStringList() << int(VK_ESCAPE);
    QTest::newRow("no argument, Return") << QStringList() << int(VK_RETURN);
    QTest::newRow("/c, Escape") << QStringList{"/c"} << int(VK_ESCAPE);
    QTest::newRow("/c, Return") << QStringList{"/c"} << int(VK_RETURN);
}

void TestWinProgram::aboutEndsOnKey()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, key);

    Run run(arguments);
    QVERIFY(run.started());
    const HWND dialog = run.waitForTopWindow();
    QVERIFY2(dialog, qPrintable(run.ending()));
    // The about dialog's fixed size, four by three inches; nothing else shown.
    const QSize dpi = logicalDpi();
    QCOMPARE(clientSize(dialog), QSize(dpi.width() * 4, dpi.height() * 3));
    QCOMPARE(topWindowsOf(run.pid()).size(), 1);

    QString why;
    QVERIFY2(keyEndsRun(&run, dialog, WORD(key), &why), qPrintable(why));
}

void TestWinProgram::fullScreenCoversScreenAndEndsOnKey()
{
    Run run({"/s"});
    QVERIFY(run.started());
    const HWND window = run.waitForFullScreen();
    QVERIFY2(window, qPrintable(run.ending()));
    QCOMPARE(topWindowsOf(run.pid()).size(), 1);

    QString why;
    QVERIFY2(keyEndsRun(&run, window, 'A', &why), qPrintable(why));
}

void TestWinProgram::fullScreenEndsOnTwelfthMove()
{
    Run run({"/s"});
    QVERIFY(run.started());
    const HWND window = run.waitForFullScreen();
    QVERIFY2(window, qPrintable(run.ending()));
    QVERIFY2(bringToFront(window), "the window did not come to the front");

    // Wine turns the pointer's entering the new window into a move where the
    // pointer rests; Qt takes a move without buttons to a window not yet
    // under the pointer, or to where the last one was, for an enter and no
    // move. Wait until such moves have stopped, so that none comes between
    // the ones counted below.
    QString why;
    QVERIFY2(waitForQuietPointer(1000, &why), qPrintable(why));
    QVERIFY2(run.running(), qPrintable("ended without input: " + run.ending()));
    const int movesBefore = g_pointerMoves;

    // Distinct positions, none where the pointer rests: a move to where the
    // pointer is counts for nothing.
    for (int move = 1; move <= 11; ++move) {
        QVERIFY2(movePointer(QPoint(100 + 60 * move, 80 + 40 * move), &why),
                 qPrintable(QString("move %1: %2").arg(move).arg(why)));
        QVERIFY2(run.running(), qPrintable(QString("ended at move %1").arg(move)));
    }
    QVERIFY2(run.stillRunningFor(500), "ended before the twelfth move");
    QCOMPARE(g_pointerMoves, movesBefore + 11);

    QVERIFY2(movePointer(QPoint(1000, 700), &why), qPrintable(why));
    QVERIFY2(run.waitForEnd(), "still running after the twelfth move");
    QVERIFY2(run.endedCleanly(), qPrintable(run.ending()));
}

void TestWinProgram::previewFillsHost()
{
    Host host(kHostSize);
    QVERIFY2(IsWindow(host.window()), "no host window");
    QCOMPARE(clientSize(host.window()), kHostSize);

    Run run({"/p", host.handle()});
    QVERIFY(run.started());
    const HWND preview = run.waitForChildOf(host.window());
    QVERIFY2(preview, qPrintable("no window inside the host: " + run.ending()));

    // Inside the host, and of the program's own process.
    QCOMPARE(GetAncestor(preview, GA_PARENT), host.window());
    QCOMPARE(processOf(preview), DWORD(run.pid()));
    QCOMPARE(childWindowsOf(host.window(), run.pid()).size(), 1);
    QVERIFY(topWindowsOf(run.pid()).isEmpty());

    // Over the host's client area exactly, once it has been placed.
    const QRect area = clientOnScreen(host.window());
    QCOMPARE(area.size(), kHostSize);
    QTRY_COMPARE_WITH_TIMEOUT(windowRect(preview), area, kEndTimeout);
    QVERIFY2(IsWindowVisible(preview), "the preview is hidden");
    QVERIFY2(run.stillRunningFor(kPollPeriod + 500), qPrintable(run.ending()));
}

void TestWinProgram::previewEndsWithItsHost_data()
{
    QTest::addColumn<bool>("whileStarting");
    QTest::newRow("once shown") << false;
    // A host may go as soon as it has the preview, as when the user moves
    // on at once; the preview is then still on its way to being shown. How
    // far it has got is a race: this row hits the case often, not always;
    // the preview's own unit tests hit it every time.
    QTest::newRow("while starting") << true;
}

void TestWinProgram::previewEndsWithItsHost()
{
    QFETCH(bool, whileStarting);
    Host host(kHostSize);
    QVERIFY2(IsWindow(host.window()), "no host window");
    Run run({"/p", host.handle()});
    QVERIFY(run.started());
    const HWND preview = whileStarting
        ? run.waitForWindow([&]() -> HWND {
              const QVector<HWND> windows = childWindowsOf(host.window(), run.pid());
              return windows.isEmpty() ? nullptr : windows.first();
          })
        : run.waitForChildOf(host.window());
    QVERIFY2(preview, qPrintable("no window inside the host: " + run.ending()));
    QVERIFY(run.running());

    const qint64 goneAt = run.now();
    QVERIFY2(host.destroyWindow(), "the host did not destroy its window");
    QVERIFY2(run.waitForEnd(), "still running after its host went");
    QVERIFY2(run.endedCleanly(), qPrintable(run.ending()));
    const qint64 took = run.endedAt() - goneAt;
    qInfo("ended %lld ms after its host window went", took);
    QVERIFY2(took >= 0 && took < kExitSlack, qPrintable(QString("%1 ms").arg(took)));
}

void TestWinProgram::previewEndsOnFlag_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("ends");

    // Line ends as Windows' own settings code writes them.
    QTest::newRow("1F true") << QByteArray("[General]\r\n1F=true\r\n") << true;
    QTest::newRow("3F true") << QByteArray("[General]\r\n1F=false\r\n3F=true\r\n") << true;
    QTest::newRow("only 2F true") << QByteArray("[General]\r\n1F=false\r\n2F=true\r\n3F=false\r\n") << false;
}

void TestWinProgram::previewEndsOnFlag()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, ends);

    Host host(kHostSize);
    QVERIFY2(IsWindow(host.window()), "no host window");
    Run run({"/p", host.handle()}, "[General]\r\n1F=false\r\n2F=false\r\n3F=false\r\n");
    QVERIFY(run.started());
    QVERIFY2(run.waitForChildOf(host.window()), qPrintable("no window inside the host: " + run.ending()));
    // A poll or more with the flags false.
    QVERIFY2(run.stillRunningFor(kPollPeriod + 200), qPrintable(run.ending()));

    const qint64 writtenAt = run.now();
    QVERIFY(run.writeSettings(settings));
    if (ends) {
        QVERIFY2(run.waitForEnd(), "still running with the flag set");
        QVERIFY2(run.endedCleanly(), qPrintable(run.ending()));
        const qint64 took = run.endedAt() - writtenAt;
        qInfo("ended %lld ms after the write", took);
        QVERIFY2(took >= 0 && took < kPromptEnd, qPrintable(QString("%1 ms").arg(took)));
    } else {
        // Two polls or more after the write.
        QVERIFY2(run.stillRunningFor(2 * kPollPeriod + 500), "ended on a flag that the preview does not read");
        QVERIFY(IsWindow(run.waitForChildOf(host.window())));
    }
}

void TestWinProgram::previewWithoutHost_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("not a number") << QStringList{"/p", "abc"};
    QTest::newRow("zero") << QStringList{"/p", "0"};
    QTest::newRow("no such window") << QStringList{"/p", "99999999"};
    QTest::newRow("no handle") << QStringList{"/p"};
}

void TestWinProgram::previewWithoutHost()
{
    QFETCH(QStringList, arguments);

    Run run(arguments);
    QVERIFY(run.started());
    // A window of its own, with a size, that stays past a poll.
    const HWND window = run.waitForTopWindow();
    QVERIFY2(window, qPrintable(run.ending()));
    QVERIFY(!windowRect(window).isEmpty());
    QVERIFY2(run.stillRunningFor(kPollPeriod + 500), qPrintable(run.ending()));

    // Ends when asked to, as any window does.
    QVERIFY(PostMessageW(window, WM_CLOSE, 0, 0));
    QVERIFY2(run.waitForEnd(), "still running after WM_CLOSE");
    QVERIFY2(run.endedCleanly(), qPrintable(run.ending()));
}

QTEST_GUILESS_MAIN(TestWinProgram)

#include "tst_winprogram.moc"
