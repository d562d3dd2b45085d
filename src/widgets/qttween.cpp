/*
 * Draws one in-between frame of a blend from one figure towards another. drawStep turns a step
 * number into a fraction t of 50 steps, moves each vertex and each colour channel that fraction of
 * the way, and hands the result to a figure it owns, which draws it. setFigures swaps source and
 * target between cycles.
 */
#include "qttween.h"

#include "qtfigure.h"

#include <QPoint>
#include <QVector>

#include <algorithm>

QtTween::QtTween(QImage *image, QtFigure *from, QtFigure *to)
    : m_steps(50.0), m_image(image), m_current(new QtFigure(m_image)), m_from(from), m_to(to)
{
}

QtTween::~QtTween()
{
    delete m_current;
}

void QtTween::setFigures(QtFigure *from, QtFigure *to)
{
    m_from = from;
    m_to = to;
}

QColor QtTween::blendColor(const QColor &from, const QColor &to, const double &t)
{
    const QRgb a = from.rgb();
    const QRgb b = to.rgb();
    // Only the change is truncated, so a channel never reaches its target
    // before t = 1.
    auto channel = [t](int f, int g) { return f + int((g - f) * t); };
    const int red = channel(qRed(a), qRed(b));
    const int green = channel(qGreen(a), qGreen(b));
    const int blue = channel(qBlue(a), qBlue(b));
    return QColor(QRgb((red << 16) | (green << 8) | blue));
}

void QtTween::drawStep(const int &step)
{
    // Step 25 gives t = 0.5; step 50 gives the target exactly.
    const double t = step / m_steps;
    const int n = std::max(m_from->points().size(), m_to->points().size());

    // A figure without vertices has nothing to stretch: it stands still at
    // the other figure's vertices.
    const QtFigure *from = m_from->points().isEmpty() ? m_to : m_from;
    const QtFigure *to = m_to->points().isEmpty() ? m_from : m_to;

    QVector<QPoint*> blended(n);
    for (int i = 0; i < n; ++i) {
        const QPoint *pf = from->vertexAt(i, n);
        const QPoint *pt = to->vertexAt(i, n);
        // Truncated toward zero: 10 to 15 at t = 0.5 gives 12.5, drawn at 12.
        const double x = pf->x() + (double(pt->x()) - pf->x()) * t;
        const double y = pf->y() + (double(pt->y()) - pf->y()) * t;
        blended[i] = new QPoint(int(x), int(y));
    }

    // Colour comes from the original figures, even when one of them has no vertices.
    m_current->setColor(blendColor(m_from->color(), m_to->color(), t));
    m_current->setPoints(blended);
    m_current->draw();

    qDeleteAll(blended);
}
