// The settings-file members of QtTrell. Each call uses its own short-lived
// QSettings, so a change made by another process reaches the next read.
//
// QSettings trusts its file: it blocks in open() on a FIFO, reads a file of
// any size into memory, and hands every "@Variant(...)" value of a section
// to QDataStream, which builds whatever type the bytes name (a polygon of
// 2^31 points, say). It also keeps a change that it could not write pending
// in its per-process cache of the file, where it hides later changes made by
// others and is written over them once the file can be written again. So
// nothing here builds a QSettings before the path has passed these checks.
#include "qttrell.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <QVariant>

#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif


namespace {

// Three flags take a few dozen bytes; a file that a settings dialog filled
// stays far below this. Anything larger is not read at all.
const qint64 kMaxSettingsBytes = 1024 * 1024;

enum class PathState {
    Absent,    // nothing there: QSettings treats it as an empty file
    Usable,    // a regular file of a safe size and content
    Unusable,  // anything else: reads as a malformed file, never opened by QSettings
};

// Whether something other than a regular file stands at the path, without
// opening it: opening a FIFO blocks, opening a device may act on it.
bool existsAsNonRegular(const QString &path, bool *exists)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        // A dangling symbolic link is nothing QSettings could open either.
        *exists = false;
        return false;
    }
    *exists = true;
    return !S_ISREG(info.st_mode);
#else
    const QFileInfo info(path);
    *exists = info.exists();
    return *exists && !info.isFile();
#endif
}

// Reads at most `limit` + 1 bytes of a regular file; false when the path is
// not one by the time it is opened, or cannot be read.
bool readRegularFile(const QString &path, qint64 limit, QByteArray *content)
{
    QFile file;
#ifdef Q_OS_UNIX
    // O_NONBLOCK: should a FIFO have taken the file's place since the check,
    // open() returns at once and fstat() tells.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
#endif
    *content = file.read(limit + 1);
    return file.error() == QFileDevice::NoError;
}

// ---- the values that QSettings would hand to QDataStream ---------------
//
// The scanner below follows QSettings' INI reader (Qt 5.15) rule for rule:
// how it splits lines (quotes, backslash continuations, ';' comments), how it
// unescapes a value (escapes, quotes, comma lists, trailing blanks) and which
// of the results it decodes with QDataStream. Where it would differ, it errs
// towards decoding, and so towards rejecting the file.

bool isSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

bool isSpecial(char ch)
{
    return ch == '\n' || ch == '\r' || ch == '"' || ch == ';' || ch == '=' || ch == '\\';
}

struct IniLine
{
    int start = 0;
    int length = 0;
    int equals = -1;   // position of the first '=' outside quotes, or -1
};

// The next logical line from `pos` on; false at the end of the data.
bool nextIniLine(const QByteArray &data, int &pos, IniLine *line)
{
    const int size = data.size();
    bool inQuotes = false;
    line->equals = -1;
    int start = pos;
    while (start < size && isSpace(data.at(start)))
        ++start;

    int i = start;
    while (i < size) {
        const char ch = data.at(i++);
        if (!isSpecial(ch))
            continue;
        if (ch == '=') {
            if (!inQuotes && line->equals == -1)
                line->equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            // The escaped character, and the second half of a CR LF pair.
            if (i < size) {
                const char next = data.at(i++);
                if (i < size) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) {   // ';' opening a line: a comment
            while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                ++i;
            while (i < size && isSpace(data.at(i)))
                ++i;
            start = i;
        } else if (!inQuotes) {        // ';' later on ends the line
            --i;
            break;
        }
    }
    pos = i;
    line->start = start;
    line->length = i - start;
    return line->length > 0;
}

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

void chopTrailingBlanks(QString &text, int limit)
{
    int n = text.size();
    while (n > limit && (text.at(n - 1) == ' ' || text.at(n - 1) == '\t'))
        --n;
    text.truncate(n);
}

// The strings that a value between `from` and `to` unescapes to: one, or
// the elements of a comma list. `utf8`: the file began with a UTF-8 mark,
// under which QSettings may decode the plain runs as UTF-8.
QStringList unescapeValue(const QByteArray &data, int from, int to, bool utf8)
{
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                      {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                      {'?', '?'}, {'\'', '\''}, {'\\', '\\'}};
    QStringList elements;
    QString current;
    bool inQuotes = false;
    bool quoted = false;   // some part of the current element was in quotes
    bool chop = true;      // false when the value ends inside an escape
    int i = from;

    const auto skipBlanks = [&] {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
    };
    skipBlanks();
    int chopLimit = current.size();
    while (i < to) {
        const char ch = data.at(i);
        if (ch == '\\') {
            if (++i >= to) {
                chop = false;
                break;
            }
            const char code = data.at(i++);
            bool mapped = false;
            for (const auto &escape : escapes) {
                if (code == escape[0]) {
                    current += QLatin1Char(escape[1]);
                    mapped = true;
                    break;
                }
            }
            if (mapped) {
                chopLimit = current.size();
                continue;
            }
            if ((code == 'x' && i < to && hexValue(data.at(i)) >= 0)
                || (code >= '0' && code <= '7')) {
                // A run of digits into one 16-bit value, wrapping as QSettings' does.
                const int base = code == 'x' ? 16 : 8;
                char16_t value = code == 'x' ? 0 : char16_t(code - '0');
                while (i < to) {
                    const int digit = hexValue(data.at(i));
                    if (digit < 0 || digit >= base)
                        break;
                    value = char16_t(value * base + digit);
                    ++i;
                }
                current += QChar(value);
            } else if (code == 'x' && i >= to) {
                chop = false;
                break;
            } else if ((code == '\n' || code == '\r') && i < to) {
                const char after = data.at(i);
                if ((after == '\n' || after == '\r') && after != code)
                    ++i;
            }
            // Any other escaped character is dropped.
            chopLimit = current.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = current.size();
            }
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(current, chopLimit);
            elements.append(current);
            current.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            int j = i + 1;
            while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
                ++j;
            if (utf8) {
                // As QSettings decodes it; fromUtf8 drops one mark that opens a run.
                current += QString::fromUtf8(data.constData() + i, j - i);
            } else {
                current += QString::fromLatin1(data.constData() + i, j - i);
            }
            i = j;
        }
    }
    if (chop && !quoted)
        chopTrailingBlanks(current, chopLimit);
    elements.append(current);
    return elements;
}

quint32 bigEndian32(const QByteArray &bytes, int at)
{
    quint32 value = 0;
    for (int k = 0; k < 4; ++k)
        value = (value << 8) | uchar(bytes.at(at + k));
    return value;
}

// "@Variant(" payloads, in QDataStream's Qt 4.0 format: a type id (Qt 4's
// numbering) and the value, no null flag. Only types of a fixed size, whose
// reading allocates nothing, with their exact size in bytes.
struct FixedType
{
    quint32 id;
    int bytes;
};
const FixedType kFixedTypes[] = {
    {1, 1},    // bool
    {2, 4},    // int
    {3, 4},    // uint
    {4, 8},    // qlonglong
    {5, 8},    // qulonglong
    {6, 8},    // double
    {7, 2},    // QChar
    {14, 4},   // QDate: a 32-bit day number before Qt 5.0
    {15, 4},   // QTime
    {16, 9},   // QDateTime: date, time, spec byte
    {19, 16},  // QRect
    {20, 32},  // QRectF
    {21, 8},   // QSize
    {22, 16},  // QSizeF
    {23, 16},  // QLine
    {24, 32},  // QLineF
    {25, 8},   // QPoint
    {26, 16},  // QPointF
    {67, 11},  // QColor: spec byte, alpha, red, green, blue, pad
};
const quint32 kColorType = 67;
const int kLastColorSpec = 5;   // QColor::ExtendedRgb

bool safeVariantPayload(const QByteArray &payload)
{
    // Every payload ends in the ")" that closed the value.
    if (payload.size() < 5)
        return false;
    const quint32 id = bigEndian32(payload, 0);
    for (const FixedType &type : kFixedTypes) {
        if (type.id != id)
            continue;
        if (payload.size() != 4 + type.bytes + 1)
            return false;
        // QColor takes any spec byte as its spec; keep to the ones it knows.
        return id != kColorType || (payload.at(4) >= 0 && payload.at(4) <= kLastColorSpec);
    }
    return false;
}

// "@DateTime(" payloads, Qt 5.6 format: type id, null flag, 64-bit day,
// time, spec, and an offset for a fixed offset from UTC. A time zone would
// bring a zone name to look up, and is refused.
bool safeDateTimePayload(const QByteArray &payload)
{
    const quint32 kDateTimeType = 16;
    const int kFixed = 4 + 1 + 8 + 4 + 1;
    if (payload.size() < kFixed + 1 || bigEndian32(payload, 0) != kDateTimeType)
        return false;
    switch (payload.at(kFixed - 1)) {
    case 0:   // Qt::LocalTime
    case 1:   // Qt::UTC
        return payload.size() == kFixed + 1;
    case 2:   // Qt::OffsetFromUTC
        return payload.size() == kFixed + 4 + 1;
    default:
        return false;
    }
}

// One unescaped string, as QSettings turns it into a value: only these two
// prefixes reach QDataStream, with the rest as Latin-1 bytes.
bool safeValue(const QString &value)
{
    if (!value.endsWith(QLatin1Char(')')))
        return true;
    if (value.startsWith(QLatin1String("@Variant(")))
        return safeVariantPayload(value.mid(9).toLatin1());
    if (value.startsWith(QLatin1String("@DateTime(")))
        return safeDateTimePayload(value.mid(10).toLatin1());
    return true;
}

// Whether QSettings can read every value of every section of `data` without
// decoding anything that is not a fixed-size type of Qt's.
bool safeIniContent(const QByteArray &data)
{
    int pos = 0;
    bool utf8 = false;
    if (data.startsWith("\xef\xbb\xbf")) {
        utf8 = true;
        pos = 3;
    }
    IniLine line;
    while (nextIniLine(data, pos, &line)) {
        if (data.at(line.start) == '[') {
            // QSettings looks for a header's "]" up to the end of the file,
            // not of the line: a file of unclosed headers costs it time that
            // grows with the square of its size. Such a file is malformed.
            if (!std::memchr(data.constData() + line.start, ']', size_t(line.length)))
                return false;
            continue;
        }
        if (line.equals < 0)
            continue;   // a comment, or a line without a key
        const int to = line.start + line.length;
        // QSettings decodes a file with the mark as UTF-8 or as Latin-1,
        // depending on which of its objects parses the section first.
        const QStringList encodings[] = {
            unescapeValue(data, line.equals + 1, to, false),
            utf8 ? unescapeValue(data, line.equals + 1, to, true) : QStringList(),
        };
        for (const QStringList &elements : encodings) {
            for (const QString &element : elements) {
                if (!safeValue(element))
                    return false;
            }
        }
    }
    return true;
}

// QSettings opens the path again after this: a file swapped for a FIFO or a
// hostile file in between is not seen. The window is one call long.
PathState inspect(const QString &path)
{
    bool exists = false;
    if (existsAsNonRegular(path, &exists))
        return PathState::Unusable;
    if (!exists)
        return PathState::Absent;
    QByteArray content;
    if (!readRegularFile(path, kMaxSettingsBytes, &content) || content.size() > kMaxSettingsBytes
        || !safeIniContent(content))
        return PathState::Unusable;
    return PathState::Usable;
}

// QLockFile waits for a lock that is not stale, follows links, reads the
// whole lock file and opens its ".rmlock" companion without a timeout. Only
// an absent path or a small regular file there lets it finish.
bool plainLockPath(const QString &path)
{
    const qint64 kMaxLockBytes = 4096;
#ifdef Q_OS_UNIX
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) && info.st_size <= kMaxLockBytes;
#else
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return info.isFile() && !info.isSymLink() && info.size() <= kMaxLockBytes;
#endif
}

// Whether a write through QSettings would reach the file, by the steps its
// sync takes: the file must open for reading and writing (or be absent),
// its lock paths must be ones QLockFile gets through, and a file must be
// creatable beside it (the lock, the temporary copy). When any step would
// fail, QSettings would keep the change pending in its cache instead.
//
// What no check beforehand can see: the disk filling up, or permissions
// changing, between this check and the write. Then the change stays pending
// in this process, as QSettings does it.
bool writeWouldReach(const QString &path, PathState state)
{
    if (state == PathState::Unusable)
        return false;
    if (state == PathState::Usable) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return false;
    }
    const QString lock = path + QLatin1String(".lock");
    if (!plainLockPath(lock) || !plainLockPath(lock + QLatin1String(".rmlock")))
        return false;
    QTemporaryFile probe(path);
    return probe.open();
}

} // namespace

void QtTrell::openSettingsIfPresent()
{
    if (inspect(m_settingsPath) != PathState::Usable)
        return;
    QSettings settings(m_settingsPath, QSettings::IniFormat, parent());
}

void QtTrell::openSettings()
{
    if (inspect(m_settingsPath) == PathState::Unusable)
        return;
    QSettings settings(m_settingsPath, QSettings::IniFormat, parent());
}

bool QtTrell::flag1F()
{
    return readFlag("1F");
}

bool QtTrell::flag3F()
{
    return readFlag("3F");
}

void QtTrell::setFlag1F(const bool &value)
{
    writeFlag("1F", value);
}

void QtTrell::setFlag2F(const bool &value)
{
    writeFlag("2F", value);
}

void QtTrell::setFlag3F(const bool &value)
{
    writeFlag("3F", value);
}

bool QtTrell::readFlag(const QString &key)
{
    if (inspect(m_settingsPath) == PathState::Unusable)
        return false;
    QSettings settings(m_settingsPath, QSettings::IniFormat, parent());
    return settings.value(key, QVariant()).toBool();
}

void QtTrell::writeFlag(const QString &key, const bool &value)
{
    const PathState state = inspect(m_settingsPath);
    if (!writeWouldReach(m_settingsPath, state))
        return;
    if (state == PathState::Absent)
        openSettings();
    QSettings settings(m_settingsPath, QSettings::IniFormat, parent());
    settings.setValue(key, QVariant(value));
    settings.sync();
}
