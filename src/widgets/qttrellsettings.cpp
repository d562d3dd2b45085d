// The settings-file members of QtTrell. Each call uses its own short-lived
// QSettings, so a change made by another process reaches the next read.
#include "qttrell.h"

#include <QFile>
#include <QSettings>
#include <QVariant>

void QtTrell::openSettingsIfPresent()
{
    if (!QFile::exists(m_settingsPath))
        return;
    QSettings settings(m_settingsPath, QSettings::IniFormat, parent());
}

void QtTrell::openSettings()
{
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
    QSettings settings(m_settingsPath, QSettings::IniFormat, parent());
    return settings.value(key, QVariant()).toBool();
}

void QtTrell::writeFlag(const QString &key, const bool &value)
{
    if (!QFile::exists(m_settingsPath))
        openSettings();
    QSettings settings(m_settingsPath, QSettings::IniFormat, parent());
    const QVariant previous = settings.value(key, QVariant());
    settings.setValue(key, QVariant(value));
    settings.sync();
    // QSettings keeps a change it could not write in its per-process cache
    // of the file; take it back, so that later reads say what the file says.
    if (settings.status() == QSettings::AccessError) {
        if (previous.isValid())
            settings.setValue(key, previous);
        else
            settings.remove(key);
    }
}
