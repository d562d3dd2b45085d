#ifndef QTFIGURE_H
#define QTFIGURE_H

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QVector>

// One star figure: n vertices evenly spaced on a circle, drawn as the chords
// joining each vertex to the one n/2 + 1 places further round.
class QtFigure
{
public:
    explicit QtFigure(QImage *image);
    ~QtFigure();

    QtFigure(const QtFigure &) = delete;
    QtFigure &operator=(const QtFigure &) = delete;

    QColor color() const;
    QVector<QPoint*> points() const;
    QPoint *vertexAt(const int &index, const int &count) const;

    void setColor(const QColor &color);
    void setPoints(const QVector<QPoint*> &points);
    void copyFrom(const QtFigure *other);
    void randomize();
    void draw();

private:
    void deletePoints();

    QColor m_color;
    QImage *m_image;            // not owned; outlives the figure
    QVector<QPoint*> m_points;  // owned, one allocation per vertex
};

#endif // QTFIGURE_H
