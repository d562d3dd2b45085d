#ifndef QTTRELL_H
#define QTTRELL_H

#include "qtwidget.h"

#include <QString>
#include <QVector>

class QtFigure;
class QtTween;

// The screen saver's animation: an endless 50-frame blend between random
// star figures, plus the flags of the settings file beside the executable.
class QtTrell : public QtWidget
{
    Q_OBJECT

public:
    explicit QtTrell(QWidget *parent);
    ~QtTrell() override;

    // Frames drawn by every QtTrell of the process; its value modulo 50 is
    // the position in the blend cycle.
    static int frameCounter;

    void openSettingsIfPresent();
    void openSettings();
    bool flag1F();
    bool flag3F();
    void setFlag1F(const bool &value);
    void setFlag2F(const bool &value);
    void setFlag3F(const bool &value);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void drawFrame() override;

private:
    bool readFlag(const QString &key);
    void writeFlag(const QString &key, const bool &value);

    QString m_settingsPath;
    QtTween *m_tween;
    QVector<QtFigure*> m_figures;
};

#endif // QTTRELL_H
