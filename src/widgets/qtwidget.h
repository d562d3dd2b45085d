#ifndef QTWIDGET_H
#define QTWIDGET_H

#include <QImage>
#include <QWidget>

class QPaintEvent;
class QResizeEvent;
class QTimer;

// Abstract animation widget: an off-screen image of the widget's own size,
// a 40 ms frame clock driving drawFrame(), and an unscaled paint.
class QtWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QtWidget(QWidget *parent);
    ~QtWidget() override;

    QImage *image();

signals:
    void drawEvent(QImage* _pImage);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    virtual void drawFrame() = 0;

    QImage *m_image;   // one object for the widget's whole life
    QTimer *m_timer;   // Qt child

private slots:
    void slotTimer();
};

#endif // QTWIDGET_H
