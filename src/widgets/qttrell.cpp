#include "qttrell.h"

#include "qtfigure.h"
#include "qttween.h"

#include <QCoreApplication>
#include <QTime>
#include <QtGlobal>

#include <limits>

int QtTrell::frameCounter = 0;

namespace {

const int kCycleLength = 50;

void seedRandom(uint seed)
{
    // qsrand() is deprecated in Qt 5.15, but the figures draw from qrand().
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(seed);
    QT_WARNING_POP
}

// Counts on past the int range without overflow, keeping the cycle rhythm:
// the value after the largest int has the next cycle position.
int nextFrame(int counter)
{
    const int last = std::numeric_limits<int>::max();
    return counter < last ? counter + 1 : (last % kCycleLength + 1) % kCycleLength;
}

} // namespace

QtTrell::QtTrell(QWidget *parent)
    : QtWidget(parent),
      m_settingsPath(QCoreApplication::applicationDirPath() + "/Kestrin.ini"),
      m_tween(nullptr),
      m_figures()
{
    const QTime now = QTime::currentTime();
    seedRandom(now.isValid() ? uint(now.msecsSinceStartOfDay()) : 0);
    m_figures.resize(2);
    m_figures[0] = new QtFigure(m_image);
    m_figures[1] = new QtFigure(m_image);
    m_tween = new QtTween(m_image, m_figures[0], m_figures[1]);
    openSettingsIfPresent();
}

QtTrell::~QtTrell()
{
    delete m_tween;
    delete m_figures[0];
    delete m_figures[1];
}

void QtTrell::resizeEvent(QResizeEvent *event)
{
    QtWidget::resizeEvent(event);
    // No figure is placed on an empty image; the next non-empty size makes them.
    if (m_image->isNull())
        return;
    for (QtFigure *figure : qAsConst(m_figures))
        figure->randomize();
}

void QtTrell::drawFrame()
{
    m_image->fill(Qt::black);
    const int position = frameCounter % kCycleLength;
    if (position == 0) {
        m_figures[0]->copyFrom(m_figures[1]);
        m_figures[1]->randomize();
        m_tween->setFigures(m_figures[0], m_figures[1]);
    }
    m_tween->drawStep(position);
    frameCounter = nextFrame(frameCounter);
    emit drawEvent(m_image);
}
