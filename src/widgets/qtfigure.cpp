#include "qtfigure.h"

#include <QPainter>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

// Deliberately not 2*pi: the figures' pixels depend on this exact value.
const double kFullTurn = 6.28318530718;

int nextRandom()
{
    // qrand() is deprecated in Qt 5.15, but the figures must follow its
    // sequence so that one qsrand() seed gives one run.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return qrand();
    QT_WARNING_POP
}

} // namespace

QtFigure::QtFigure(QImage *image)
    : m_color(), m_image(image), m_points()
{
    randomize();
}

QtFigure::~QtFigure()
{
    deletePoints();
}

QColor QtFigure::color() const
{
    return m_color;
}

QVector<QPoint*> QtFigure::points() const
{
    return m_points;
}

QPoint *QtFigure::vertexAt(const int &index, const int &count) const
{
    const int size = m_points.size();
    if (size == 0 || count < 1 || index < 0 || index >= count)
        return nullptr;
    // index < count keeps the slot below size; the wide product cannot overflow.
    return m_points.at(int(qint64(index) * size / count));
}

void QtFigure::setColor(const QColor &color)
{
    m_color = color;
}

void QtFigure::setPoints(const QVector<QPoint*> &points)
{
    // Copy before freeing, so that a vector holding our own points is safe.
    QVector<QPoint*> copies(points.size());
    for (int i = 0; i < points.size(); ++i)
        copies[i] = points.at(i) ? new QPoint(*points.at(i)) : new QPoint();
    deletePoints();
    m_points = copies;
}

void QtFigure::copyFrom(const QtFigure *other)
{
    if (other == this)
        return;
    m_color = other->m_color;
    setPoints(other->m_points);
}

void QtFigure::randomize()
{
    const int r1 = nextRandom();
    const int r2 = nextRandom();
    const int r3 = nextRandom();
    const int r4 = nextRandom();
    const int r5 = nextRandom();
    const int r6 = nextRandom();
    const int r7 = nextRandom();

    m_color.setRgb(r3 % 256, r2 % 256, r1 % 256, 255);

    const int width = m_image->width();
    const int height = m_image->height();
    const int base = std::min(width, height) / 16 + 10;
    const double radius = base + r4 % (3 * base);
    // An empty image has no pixel to centre on; use its origin rather than
    // divide by zero, so the figure stays whole and drawable.
    const double cx = width > 0 ? r5 % width : 0;
    const double cy = height > 0 ? r6 % height : 0;
    const int n = r7 % 10 + 5;

    deletePoints();
    m_points.resize(n);
    for (int k = 0; k < n; ++k) {
        const double angle = (k * kFullTurn) / n;
        const double x = std::cos(angle) * radius + cx;
        const double y = std::sin(angle) * radius + cy;
        m_points[k] = new QPoint(int(x), int(y));
    }
}

void QtFigure::draw()
{
    // A null image has no pixel to draw on, and a painter would only complain.
    if (m_image->isNull())
        return;
    QPainter painter(m_image);
    painter.setPen(m_color);
    const int n = m_points.size();
    for (int k = 0; k < n; ++k) {
        const int j = (k + n / 2 + 1) % n;
        painter.drawLine(QLine(*m_points.at(k), *m_points.at(j)));
    }
    painter.end();
}

void QtFigure::deletePoints()
{
    qDeleteAll(m_points);
    m_points.clear();
}
