#ifndef QTTWEEN_H
#define QTTWEEN_H

#include <QColor>
#include <QImage>

class QtFigure;

// The in-between figures of one blend cycle, from a source figure towards a
// target figure, drawn through a current figure of its own.
class QtTween
{
public:
    QtTween(QImage *image, QtFigure *from, QtFigure *to);
    ~QtTween();

    QtTween(const QtTween &) = delete;
    QtTween &operator=(const QtTween &) = delete;

    void setFigures(QtFigure *from, QtFigure *to);
    QColor blendColor(const QColor &from, const QColor &to, const double &t);
    void drawStep(const int &step);

private:
    double m_steps;
    QImage *m_image;       // not owned
    QtFigure *m_current;   // owned
    QtFigure *m_from;      // not owned
    QtFigure *m_to;        // not owned
};

#endif // QTTWEEN_H
