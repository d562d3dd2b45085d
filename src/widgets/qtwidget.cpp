#include "qtwidget.h"

#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QTimer>

namespace {

// Every frame starts from black; a paint before the first frame shows the same.
QImage blackImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::black);
    return image;
}

} // namespace

QtWidget::QtWidget(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    m_image = new QImage(blackImage(width(), height()));
    m_timer = new QTimer(this);
    setAttribute(Qt::WA_MouseTracking, true);
    connect(m_timer, SIGNAL(timeout()), this, SLOT(slotTimer()));
    m_timer->start(40);
}

QtWidget::~QtWidget()
{
    delete m_image;
}

QImage *QtWidget::image()
{
    return m_image;
}

void QtWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), *m_image);
    painter.end();
}

void QtWidget::resizeEvent(QResizeEvent *)
{
    // Contents are assigned into the same object: figures keep pointers to it.
    if (width() <= 0 || height() <= 0)
        *m_image = QImage();
    else if (m_image->isNull())
        *m_image = blackImage(width(), height());
    else
        *m_image = m_image->scaled(QSize(width(), height()), Qt::IgnoreAspectRatio,
                                   Qt::FastTransformation);
}

void QtWidget::slotTimer()
{
    // An empty widget has no image to draw into.
    if (!m_image->isNull())
        drawFrame();
    update();
}
