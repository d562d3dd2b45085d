#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

// Small helpers shared by the animation widget tests.

#include <QCoreApplication>
#include <QImage>
#include <QResizeEvent>
#include <QSize>
#include <QWidget>

// A hidden widget gets its resize event only when shown; deliver it now, as
// Qt does for a visible one.
inline void resizeTo(QWidget *widget, const QSize &size)
{
    const QSize old = widget->size();
    widget->resize(size);
    if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent event(widget->size(), old);
        QCoreApplication::sendEvent(widget, &event);
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
}

inline bool allBlack(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                return false;
    return true;
}

#endif // TESTSUPPORT_H
