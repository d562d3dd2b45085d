#include "widgets/qttrell.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtTest>

#include <functional>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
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
};

// A run killed mid-test may have left the directory read-only.
void TestQtTrellSettings::initTestCase()
{
    QVERIFY(QFile::setPermissions(settingsDir(),
                                  QFileInfo(settingsDir()).permissions() | QFile::WriteOwner));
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

QTEST_MAIN(TestQtTrellSettings)
#include "tst_qttrellsettings.moc"
