#include "widgets/qttrell.h"

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLine>
#include <QRect>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <functional>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "specialfiles.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Call = std::function<void(QtTrell &)>;

QString settingsDir()
{
    return QCoreApplication::applicationDirPath();
}

QString settingsPath()
{
    return settingsDir() + "/Kestrin.ini";
}

QStringList dirEntries()
{
    return QDir(settingsDir())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

QByteArray fileContent()
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's lines without their ends: Windows' QSettings ends them in CRLF.
QStringList fileLines()
{
    QStringList lines = QString::fromUtf8(fileContent()).split('\n', Qt::SkipEmptyParts);
#ifdef Q_OS_WIN
    for (QString &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    lines.removeAll(QString());
#endif
    return lines;
}

QDateTime modificationTime()
{
    return QFileInfo(settingsPath()).fileTime(QFileDevice::FileModificationTime);
}

// Each written file gets a distinct time in the past, so that a rewrite is
// seen and no cached reading of an earlier file can pass for this one.
[[nodiscard]] bool writeFile(const QByteArray &content)
{
    static int written = 0;
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(content) != qint64(content.size()) || !file.flush())
        return false;
    const QDateTime past = QDateTime::currentDateTime().addDays(-10).addSecs(++written);
    return file.setFileTime(past, QFileDevice::FileModificationTime);
}

// Sets a path's permissions for one scope and puts the old ones back after,
// however the test leaves it.
class PermissionsGuard
{
public:
    PermissionsGuard(const QString &path, QFile::Permissions permissions)
        : m_path(path), m_saved(QFileInfo(path).permissions()),
          m_applied(QFile::setPermissions(path, permissions))
    {
    }
    ~PermissionsGuard() { QFile::setPermissions(m_path, m_saved); }
    PermissionsGuard(const PermissionsGuard &) = delete;
    PermissionsGuard &operator=(const PermissionsGuard &) = delete;

    bool applied() const { return m_applied; }

private:
    QString m_path;
    QFile::Permissions m_saved;
    bool m_applied;
};

// Root writes past permission bits. Dropping the override from this thread's
// effective capabilities (kept in its permitted set, so it comes back) lets
// a read-only directory refuse root too; QSettings writes on this thread.
class WriteGuardsApply
{
public:
    WriteGuardsApply()
    {
#ifdef Q_OS_LINUX
        if (geteuid() != 0)
            return;
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
#endif
    }
    ~WriteGuardsApply()
    {
#ifdef Q_OS_LINUX
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_saved);
#endif
    }
    WriteGuardsApply(const WriteGuardsApply &) = delete;
    WriteGuardsApply &operator=(const WriteGuardsApply &) = delete;

private:
#ifdef Q_OS_LINUX
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
#endif
    bool m_lowered = false;
};

// Whether a new file can be made in the settings directory now.
bool canCreateFile()
{
    QFile probe(settingsDir() + "/probe.tmp");
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

// The widget's own frame clock plays no part here.
class Trell : public QtTrell
{
public:
    Trell() : QtTrell(nullptr) { findChild<QTimer *>()->stop(); }
};

} // namespace

// Hostile settings paths and contents.
namespace {

// A read that blocks would hang the test forever; this ends the process
// with a message instead. Process-wide, so one per test at a time.
class Watchdog
{
public:
    explicit Watchdog(unsigned seconds)
    {
#ifdef Q_OS_UNIX
        std::signal(SIGALRM, [](int) {
            const char message[] = "watchdog: the test blocked\n";
            (void)!::write(2, message, sizeof message - 1);
            ::_exit(3);
        });
        ::alarm(seconds);
#else
        Q_UNUSED(seconds)
#endif
    }
    ~Watchdog()
    {
#ifdef Q_OS_UNIX
        ::alarm(0);
#endif
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;
};

enum class Kind { Fifo, Directory, Socket };

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Fifo: return "FIFO";
    case Kind::Directory: return "directory";
    case Kind::Socket: return "socket";
    }
    return QString();
}

// Puts something that is not a regular file at `path`; false if it cannot.
bool makeNonRegular(const QString &path, Kind kind)
{
    switch (kind) {
    case Kind::Directory:
        return QDir().mkdir(path);
#ifdef Q_OS_UNIX
    case Kind::Fifo:
        return makeFifo(path);
    case Kind::Socket:
        return makeSocket(path);
#else
    default:
        return false;
#endif
    }
    return false;
}

// Whether `path` is still that kind of thing, asked without opening it.
bool isKind(const QString &path, Kind kind)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    switch (kind) {
    case Kind::Fifo: return S_ISFIFO(info.st_mode);
    case Kind::Directory: return S_ISDIR(info.st_mode);
    case Kind::Socket: return S_ISSOCK(info.st_mode);
    }
    return false;
#else
    return kind == Kind::Directory && QFileInfo(path).isDir();
#endif
}

// Removes whatever stands at the path when the scope ends.
class RemoveAtEnd
{
public:
    explicit RemoveAtEnd(const QString &path) : m_path(path) {}
    ~RemoveAtEnd()
    {
        if (QFileInfo(m_path).isDir())
            QDir(m_path).removeRecursively();
        else
            QFile::remove(m_path);
    }
    RemoveAtEnd(const RemoveAtEnd &) = delete;
    RemoveAtEnd &operator=(const RemoveAtEnd &) = delete;

private:
    QString m_path;
};

// Both flags set: a file that reads as malformed shows as both false.
const QByteArray kFlagsSet("[General]\n1F=true\n3F=true\n");

QByteArray withFlags(const QByteArray &lines)
{
    return kFlagsSet + lines + "\n";
}

// What is in the file now, and since when: a write shows in either.
struct Snapshot
{
    QByteArray content;
    QDateTime modified;
    bool operator==(const Snapshot &other) const
    {
        return content == other.content && modified == other.modified;
    }
};

Snapshot snapshot()
{
    return {fileContent(), modificationTime()};
}

const char *describe(const Snapshot &s)
{
    static QByteArray text;
    text = s.modified.toString(Qt::ISODateWithMs).toUtf8() + "\n" + s.content.left(200);
    return text.constData();
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Call)

class TestQtTrellSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void missingFile();
    void readFlags_data();
    void readFlags();
    void setterCreatesFile();
    void setterKeepsOtherKeys();
    void setterWritesFalse();
    void setterWritesIntoMalformedFile();
    void openingLeavesFileAlone_data();
    void openingLeavesFileAlone();
    void unwritableDirectory_data();
    void unwritableDirectory();

    void unsafeContent_data();
    void unsafeContent();
    void valuesQtWrites_data();
    void valuesQtWrites();
    void nonRegularPath_data();
    void nonRegularPath();
    void lockPathNotPlain_data();
    void lockPathNotPlain();
    void refusedWriteLeavesNothingPending_data();
    void refusedWriteLeavesNothingPending();
};

// A run killed mid-test may have left the directory read-only.
void TestQtTrellSettings::initTestCase()
{
    QVERIFY(QFile::setPermissions(settingsDir(),
                                  QFileInfo(settingsDir()).permissions() | QFile::WriteOwner));
    // ... or a directory, a FIFO or a socket where the files go.
    if (QFileInfo(settingsPath()).isDir())
        QVERIFY(QDir(settingsPath()).removeRecursively());
    QFile::remove(settingsPath() + ".lock");
    QFile::remove(settingsPath() + ".lock.rmlock");
}

void TestQtTrellSettings::init()
{
    QFile::remove(settingsPath());
    QVERIFY(!QFile::exists(settingsPath()));
}

void TestQtTrellSettings::cleanup()
{
    QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(settingsPath());
}

void TestQtTrellSettings::missingFile()
{
    const QStringList before = dirEntries();
    Trell trell;
    QCOMPARE(trell.flag1F(), false);
    QCOMPARE(trell.flag3F(), false);
    trell.openSettings();
    trell.openSettingsIfPresent();
    QVERIFY(!QFile::exists(settingsPath()));
    QCOMPARE(dirEntries(), before);
}

void TestQtTrellSettings::readFlags_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("flag1F");
    QTest::addColumn<bool>("flag3F");
    QTest::newRow("1F true") << QByteArray("[General]\n1F=true\n") << true << false;
    QTest::newRow("1F false") << QByteArray("[General]\n1F=false\n3F=true\n") << false << true;
    QTest::newRow("1F absent") << QByteArray("[General]\n2F=true\n") << false << false;
    QTest::newRow("both true") << QByteArray("[General]\n1F=true\n3F=true\n") << true << true;
    QTest::newRow("other section")
        << QByteArray("[Flags]\n1F=true\n3F=true\n") << false << false;
    QTest::newRow("other section too")
        << QByteArray("[Flags]\n1F=true\n[General]\n3F=true\n") << false << true;
    QTest::newRow("empty file") << QByteArray() << false << false;
}

void TestQtTrellSettings::readFlags()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, flag1F);
    QFETCH(bool, flag3F);
    QVERIFY(writeFile(content));
    Trell trell;
    QCOMPARE(trell.flag1F(), flag1F);
    QCOMPARE(trell.flag3F(), flag3F);
    QCOMPARE(fileContent(), content);
}

void TestQtTrellSettings::setterCreatesFile()
{
    Trell trell;
    trell.setFlag2F(true);
    QVERIFY(QFile::exists(settingsPath()));
    QCOMPARE(fileLines(), QStringList({"[General]", "2F=true"}));
    QCOMPARE(trell.flag1F(), false);
    QCOMPARE(trell.flag3F(), false);
}

void TestQtTrellSettings::setterKeepsOtherKeys()
{
    QVERIFY(writeFile("[General]\n1F=false\n\n[Other]\nkey=value\n"));
    Trell trell;
    trell.setFlag3F(true);
    QCOMPARE(trell.flag3F(), true);
    QCOMPARE(trell.flag1F(), false);
    const QStringList lines = fileLines();
    QVERIFY2(lines.contains("1F=false"), fileContent().constData());
    QVERIFY2(lines.contains("3F=true"), fileContent().constData());
    QVERIFY2(lines.contains("[Other]") && lines.contains("key=value"), fileContent().constData());
    QVERIFY(lines.indexOf("3F=true") < lines.indexOf("[Other]"));
}

void TestQtTrellSettings::setterWritesFalse()
{
    QVERIFY(writeFile("[General]\n1F=true\n"));
    Trell trell;
    QCOMPARE(trell.flag1F(), true);
    trell.setFlag1F(false);
    QCOMPARE(trell.flag1F(), false);
    QCOMPARE(fileLines(), QStringList({"[General]", "1F=false"}));
}

// QSettings reports a format error for a file it could not fully parse, yet
// writes it; the setter's value must still reach the file.
void TestQtTrellSettings::setterWritesIntoMalformedFile()
{
    QVERIFY(writeFile("[General]\n1F=false\ngarbage\n"));
    Trell trell;
    trell.setFlag1F(true);
    QCOMPARE(trell.flag1F(), true);
    QVERIFY2(fileLines().contains("1F=true"), fileContent().constData());
}

void TestQtTrellSettings::openingLeavesFileAlone_data()
{
    QTest::addColumn<Call>("open");
    QTest::newRow("openSettings") << Call([](QtTrell &t) { t.openSettings(); });
    QTest::newRow("openSettingsIfPresent") << Call([](QtTrell &t) { t.openSettingsIfPresent(); });
}

void TestQtTrellSettings::openingLeavesFileAlone()
{
    QFETCH(Call, open);
    // A layout that QSettings would not write itself: any rewrite shows.
    const QByteArray content("; kept as it is\n[General]\n1F = true\n3F=false\n");
    QVERIFY(writeFile(content));
    const QDateTime time = modificationTime();
    QVERIFY(time < QDateTime::currentDateTime().addDays(-1));
    {
        Trell trell;
        open(trell);
        open(trell);
    }
    QCOMPARE(fileContent(), content);
    QCOMPARE(modificationTime(), time);
}

void TestQtTrellSettings::unwritableDirectory_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Call>("setter");
    QTest::addColumn<bool>("flag1F");
    QTest::newRow("no file, 1F") << QByteArray() << Call([](QtTrell &t) { t.setFlag1F(true); })
                                 << false;
    QTest::newRow("no file, 2F") << QByteArray() << Call([](QtTrell &t) { t.setFlag2F(true); })
                                 << false;
    QTest::newRow("read-only file, 1F")
        << QByteArray("[General]\n1F=true\n") << Call([](QtTrell &t) { t.setFlag1F(false); })
        << true;
    QTest::newRow("read-only file, 3F")
        << QByteArray("[General]\n1F=true\n") << Call([](QtTrell &t) { t.setFlag3F(true); })
        << true;
}

void TestQtTrellSettings::unwritableDirectory()
{
    QFETCH(QByteArray, content);
    QFETCH(Call, setter);
    QFETCH(bool, flag1F);
#ifdef Q_OS_WIN
    // A directory's read-only attribute does not stop files being made in
    // it; only an access-control list would, and the test has no other user
    // to deny.
    QSKIP("Windows has no read-only directories");
#endif
    if (!content.isEmpty()) {
        QVERIFY(writeFile(content));
        QVERIFY(QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::ReadGroup
                                                          | QFile::ReadOther));
    }
    const PermissionsGuard readOnlyDir(settingsDir(), QFile::ReadOwner | QFile::ExeOwner
                                                          | QFile::ReadGroup | QFile::ExeGroup
                                                          | QFile::ReadOther | QFile::ExeOther);
    QVERIFY(readOnlyDir.applied());
    const QStringList before = dirEntries();
    const QDateTime time = modificationTime();

    Trell trell;
    {
        WriteGuardsApply guards;
        if (canCreateFile())
            QSKIP("cannot make the settings directory unwritable here");
        setter(trell);
        setter(trell);
    }

    QCOMPARE(dirEntries(), before);
    QCOMPARE(fileContent(), content);
    QCOMPARE(modificationTime(), time);
    // What the file says: 1F as given, 3F absent.
    QCOMPARE(qMakePair(trell.flag1F(), trell.flag3F()), qMakePair(flag1F, false));
}

// Values that would make QSettings build something unbounded, and values
// that are not exactly what Qt writes: the file reads as malformed and
// nothing writes to it.
void TestQtTrellSettings::unsafeContent_data()
{
    QTest::addColumn<QByteArray>("content");
    // Polygon (Qt 4 type 71) and list (9) of 2^31 - 1 elements: the reading
    // of either crashes or exhausts memory.
    const QByteArray polygon = "@Variant(\\0\\0\\0G\\x7f\\xff\\xff\\xff)";
    const QByteArray list = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";
    QTest::newRow("polygon") << withFlags("2F=" + polygon);
    QTest::newRow("list") << withFlags("2F=" + list);
    QTest::newRow("map") << withFlags("2F=@Variant(\\0\\0\\0\\b\\x7f\\xff\\xff\\xff)");
    QTest::newRow("string") << withFlags("2F=@Variant(\\0\\0\\0\\n\\x7f\\xff\\xff\\xfe)");
    QTest::newRow("user type") << withFlags("2F=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x4QFoo)");
    QTest::newRow("invalid type") << withFlags("2F=@Variant(\\0\\0\\0\\0\\x7f\\xff\\xff\\xfe)");
    QTest::newRow("1F itself") << QByteArray("[General]\n1F=" + polygon + "\n3F=true\n");
    QTest::newRow("date time, other type")
        << withFlags("2F=@DateTime(\\0\\0\\0G\\0\\x7f\\xff\\xff\\xff)");
    QTest::newRow("date time, time zone")
        << withFlags("2F=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8c\\x1e\\0\\0\\0\\0\\x3"
                     "\\x7f\\xff\\xff\\xfe)");
    QTest::newRow("date time, unknown spec")
        << withFlags("2F=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8c\\x1e\\0\\0\\0\\0\\x9)");
    // A colour is 4 + 11 bytes: type 67 ("C"), spec, five 16-bit fields.
    QTest::newRow("colour, short")
        << withFlags("2F=@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff\\0\\0\\0\\0\\0\\0\\0)");
    QTest::newRow("colour, long")
        << withFlags("2F=@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff\\0\\0\\0\\0\\0\\0\\0\\0\\0)");
    QTest::newRow("colour, unknown spec")
        << withFlags("2F=@Variant(\\0\\0\\0\\x43\\x9\\xff\\xff\\0\\0\\0\\0\\0\\0\\0\\0)");
    QTest::newRow("another section") << withFlags("[Dialog]\nvalue=" + polygon);
    QTest::newRow("section before") << QByteArray("[Dialog]\nvalue=" + polygon + "\n" + kFlagsSet);
    QTest::newRow("comma list") << withFlags("2F=1, " + polygon + ", 3");
    QTest::newRow("quoted") << withFlags("2F=\"" + polygon + "\"");
    QTest::newRow("blanks around") << withFlags("2F =  " + polygon + " \t ");
    QTest::newRow("hex-escaped @") << withFlags("2F=\\x40Variant(\\0\\0\\0G\\x7f\\xff\\xff\\xff)");
    QTest::newRow("octal-escaped @") << withFlags("2F=\\100Variant(\\0\\0\\0G\\x7f\\xff\\xff\\xff)");
    QTest::newRow("continued line") << withFlags("2F=@Variant(\\0\\0\\0G\\\n\\x7f\\xff\\xff\\xff)");
    QTest::newRow("CRLF line ends")
        << QByteArray("[General]\r\n1F=true\r\n3F=true\r\n2F=" + polygon + "\r\n");
    QTest::newRow("after a comment") << withFlags("; a note\n2F=" + polygon);
    QTest::newRow("UTF-8 mark") << "\xef\xbb\xbf" + withFlags("2F=" + polygon);
    // Read as Latin-1 the value begins with the mark; read afresh, as UTF-8,
    // the mark is dropped and the value begins "@Variant(".
    QTest::newRow("UTF-8 mark, on the value too")
        << "\xef\xbb\xbf" + withFlags("2F=\xef\xbb\xbf" + list);
    // QSettings seeks each header's "]" to the end of the file: its time
    // grows with the square of the number of unclosed headers.
    QTest::newRow("unclosed headers") << kFlagsSet + QByteArray(64 * 1024, '[').replace("[", "[\n");
    QByteArray oversized = kFlagsSet;
    while (oversized.size() <= 1024 * 1024)
        oversized += "; padding padding padding padding padding padding padding padding\n";
    QTest::newRow("over 1 MiB") << oversized;
}

void TestQtTrellSettings::unsafeContent()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(content));
    const Snapshot before = snapshot();
    const QStringList entries = dirEntries();

    Trell trell;
    trell.openSettingsIfPresent();
    trell.openSettings();
    QCOMPARE(qMakePair(trell.flag1F(), trell.flag3F()), qMakePair(false, false));
    trell.setFlag2F(true);
    trell.setFlag1F(false);

    QVERIFY2(snapshot() == before, describe(snapshot()));
    QCOMPARE(dirEntries(), entries);
    QCOMPARE(qMakePair(trell.flag1F(), trell.flag3F()), qMakePair(false, false));
}

// What QSettings itself writes for Qt's own small types still reads, and a
// setter still writes beside it.
void TestQtTrellSettings::valuesQtWrites_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("form");   // how the file holds it

    const QDate date(2024, 2, 29);
    const QTime time(23, 59, 58, 999);
    QTest::newRow("colour") << QVariant(QColor(255, 128, 0)) << QByteArray("@Variant(");
    QTest::newRow("colour, alpha") << QVariant(QColor(1, 2, 3, 4)) << QByteArray("@Variant(");
    QTest::newRow("colour, HSV") << QVariant(QColor::fromHsv(300, 200, 100)) << QByteArray("@Variant(");
    QTest::newRow("colour, invalid") << QVariant(QColor()) << QByteArray("@Variant(");
    QTest::newRow("point f") << QVariant(QPointF(-1.5, 1e300)) << QByteArray("@Variant(");
    QTest::newRow("rect f") << QVariant(QRectF(0.5, 1.5, 2.5, 3.5)) << QByteArray("@Variant(");
    QTest::newRow("size f") << QVariant(QSizeF(640.25, 480.75)) << QByteArray("@Variant(");
    QTest::newRow("line") << QVariant(QLine(1, -2, 3, 127)) << QByteArray("@Variant(");
    QTest::newRow("line f") << QVariant(QLineF(1, 2, 3, 4.5)) << QByteArray("@Variant(");
    QTest::newRow("date") << QVariant(date) << QByteArray("@Variant(");
    QTest::newRow("time") << QVariant(time) << QByteArray("@Variant(");
    QTest::newRow("char") << QVariant(QChar(0x263a)) << QByteArray("@Variant(");
    QTest::newRow("date time, local") << QVariant(QDateTime(date, time)) << QByteArray("@DateTime(");
    QTest::newRow("date time, UTC") << QVariant(QDateTime(date, time, Qt::UTC)) << QByteArray("@DateTime(");
    QTest::newRow("date time, offset")
        << QVariant(QDateTime(date, time, Qt::OffsetFromUTC, -5 * 3600)) << QByteArray("@DateTime(");
    QTest::newRow("list with a colour")
        << QVariant(QVariantList{QColor(9, 8, 7), QPointF(1, 2)}) << QByteArray("@Variant(");
    QTest::newRow("point") << QVariant(QPoint(-3, 4)) << QByteArray("@Point(");
    QTest::newRow("rect") << QVariant(QRect(1, 2, 3, 4)) << QByteArray("@Rect(");
    QTest::newRow("size") << QVariant(QSize(640, 480)) << QByteArray("@Size(");
    QTest::newRow("byte array") << QVariant(QByteArray("a\0)b", 4)) << QByteArray("@ByteArray(");
    QTest::newRow("string with @") << QVariant(QString("@Variant(x)")) << QByteArray("@@Variant(x)");
    QTest::newRow("string list") << QVariant(QStringList{"a", "b, c"}) << QByteArray("a, \"b, c\"");
    QTest::newRow("bool") << QVariant(true) << QByteArray("=true");
    QTest::newRow("int") << QVariant(-42) << QByteArray("=-42");
    QTest::newRow("double") << QVariant(0.25) << QByteArray("=0.25");
    QTest::newRow("long long") << QVariant(Q_INT64_C(-9000000000)) << QByteArray("=-9000000000");
}

void TestQtTrellSettings::valuesQtWrites()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, form);
    {
        QSettings writer(settingsPath(), QSettings::IniFormat);
        writer.setValue("1F", true);
        writer.setValue("3F", true);
        writer.setValue("value", value);
        writer.setValue("Dialog/value", value);
        writer.sync();
        QCOMPARE(writer.status(), QSettings::NoError);
    }
    QVERIFY2(fileContent().contains(form), fileContent().constData());

    Trell trell;
    QCOMPARE(qMakePair(trell.flag1F(), trell.flag3F()), qMakePair(true, true));
    trell.setFlag3F(false);
    QCOMPARE(qMakePair(trell.flag1F(), trell.flag3F()), qMakePair(true, false));
    QVERIFY2(fileLines().contains("3F=false"), fileContent().constData());
    QSettings reader(settingsPath(), QSettings::IniFormat);
    QCOMPARE(reader.value("Dialog/value"), value);
}

void TestQtTrellSettings::nonRegularPath_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("directory") << Kind::Directory;
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO") << Kind::Fifo;
    QTest::newRow("socket") << Kind::Socket;
#endif
}

// Opening a FIFO blocks until a writer comes; every member must read it as
// no file at once, and nothing may be written beside it.
void TestQtTrellSettings::nonRegularPath()
{
    QFETCH(Kind, kind);
    const RemoveAtEnd remove(settingsPath());
    QVERIFY2(makeNonRegular(settingsPath(), kind), qPrintable(kindName(kind)));
    const QStringList entries = dirEntries();

    const Watchdog watchdog(20);
    Trell trell;
    trell.openSettingsIfPresent();
    trell.openSettings();
    QCOMPARE(trell.flag1F(), false);
    QCOMPARE(trell.flag3F(), false);
    trell.setFlag1F(true);
    trell.setFlag2F(true);
    trell.setFlag3F(true);
    QCOMPARE(qMakePair(trell.flag1F(), trell.flag3F()), qMakePair(false, false));

    QVERIFY(isKind(settingsPath(), kind));
    QCOMPARE(dirEntries(), entries);
}

// QSettings' lock file is opened to see whether it is stale; a FIFO in its
// place would block the write.
enum class Lock { Fifo, DanglingLink, LinkLoop, RmlockFifo, Oversized };
Q_DECLARE_METATYPE(Lock)

void TestQtTrellSettings::lockPathNotPlain_data()
{
    QTest::addColumn<Lock>("lock");
    QTest::newRow("FIFO as the lock") << Lock::Fifo;
    QTest::newRow("dangling link as the lock") << Lock::DanglingLink;
    QTest::newRow("link loop as the lock") << Lock::LinkLoop;
    QTest::newRow("FIFO beside a stale lock") << Lock::RmlockFifo;
    QTest::newRow("oversized lock") << Lock::Oversized;
}

// QLockFile would block on these, or never see the lock as stale, or read
// all of it: a setter must not start a write there.
void TestQtTrellSettings::lockPathNotPlain()
{
#ifndef Q_OS_UNIX
    QSKIP("FIFOs and links are a Unix thing");
#else
    QFETCH(Lock, lock);
    const QString lockPath = settingsPath() + ".lock";
    const QString rmlockPath = lockPath + ".rmlock";
    const RemoveAtEnd removeLock(lockPath);
    const RemoveAtEnd removeRmlock(rmlockPath);
    QVERIFY(writeFile("[General]\n1F=false\n"));
    const QByteArray lockName = QFile::encodeName(lockPath);
    switch (lock) {
    case Lock::Fifo:
        QVERIFY(makeFifo(lockPath));
        break;
    case Lock::DanglingLink:
        QCOMPARE(::symlink("no-such-lock", lockName.constData()), 0);
        break;
    case Lock::LinkLoop:
        QCOMPARE(::symlink(lockName.constData(), lockName.constData()), 0);
        break;
    case Lock::RmlockFifo: {
        // A process that is long gone held it.
        QFile stale(lockPath);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("999999\nkestrin\nnowhere\n");
        QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                  QFileDevice::FileModificationTime));
        stale.close();
        QVERIFY(makeFifo(rmlockPath));
        break;
    }
    case Lock::Oversized: {
        QFile big(lockPath);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.write(QByteArray(64 * 1024, 'x')) == 64 * 1024);
        break;
    }
    }
    const Snapshot before = snapshot();
    const QStringList entries = dirEntries();

    const Watchdog watchdog(20);
    Trell trell;
    trell.setFlag1F(true);
    QCOMPARE(trell.flag1F(), false);
    QVERIFY2(snapshot() == before, describe(snapshot()));
    QCOMPARE(dirEntries(), entries);
#endif
}

void TestQtTrellSettings::refusedWriteLeavesNothingPending_data()
{
    QTest::addColumn<bool>("readOnlyFile");   // else a read-only directory
    QTest::newRow("read-only file") << true;
    QTest::newRow("read-only directory, writable file") << false;
}

// A refused setter must leave no trace: later reads see what another
// process writes, while refused and after, and never write themselves.
void TestQtTrellSettings::refusedWriteLeavesNothingPending()
{
    QFETCH(bool, readOnlyFile);
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions readWrite = readOnly | QFile::WriteOwner;
    const QFile::Permissions dirReadOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(writeFile("[General]\n1F=false\n3F=false\n"));

    Trell trell;
    QCOMPARE(trell.flag3F(), false);   // QSettings now holds the file in its cache

    // Another process's write: plain file I/O, a new size and time stamp.
    const auto otherProcessWrites = [&](const QByteArray &content) {
        const PermissionsGuard writable(settingsPath(), readWrite);
        return writable.applied() && writeFile(content);
    };
    const QByteArray first("[General]\n1F=false\n3F=true\n");
    const QByteArray second("[General]\n1F=false\n3F=false\n; the other process again\n");
    {
        const PermissionsGuard file(settingsPath(), readOnlyFile ? readOnly : readWrite);
        const PermissionsGuard dir(settingsDir(), readOnlyFile ? QFileInfo(settingsDir()).permissions()
                                                               : dirReadOnly);
        QVERIFY(file.applied() && dir.applied());
        WriteGuardsApply guards;
        if (readOnlyFile ? QFile(settingsPath()).open(QIODevice::ReadWrite) : canCreateFile())
            QSKIP("cannot refuse writes to this user here");

        const Snapshot before = snapshot();
        trell.setFlag1F(true);
        trell.setFlag3F(true);
        QVERIFY2(snapshot() == before, describe(snapshot()));

        QVERIFY(otherProcessWrites(first));
        const Snapshot written = snapshot();
        QCOMPARE(qMakePair(trell.flag1F(), trell.flag3F()), qMakePair(false, true));
        QVERIFY2(snapshot() == written, describe(snapshot()));
    }
    // Writable again: still the other process's file, left as it is.
    const Snapshot written = snapshot();
    QCOMPARE(qMakePair(trell.flag1F(), trell.flag3F()), qMakePair(false, true));
    QVERIFY2(snapshot() == written, describe(snapshot()));
    QVERIFY(otherProcessWrites(second));
    const Snapshot again = snapshot();
    QCOMPARE(qMakePair(trell.flag1F(), trell.flag3F()), qMakePair(false, false));
    QVERIFY2(snapshot() == again, describe(snapshot()));
}

QTEST_MAIN(TestQtTrellSettings)
#include "tst_qttrellsettings.moc"
