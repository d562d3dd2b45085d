#ifndef QTBUTTONCOLOR_H
#define QTBUTTONCOLOR_H

#include <QColor>
#include <QPushButton>

// A push button that shows a colour as its background and lets the user
// pick another in the standard colour dialog.
class QtButtonColor : public QPushButton
{
    Q_OBJECT

public:
    explicit QtButtonColor(const QColor &color, QWidget *parent = nullptr);

    QColor color() const;
    void setColor(const QColor &color);

signals:
    void colorChanged(const QColor &_cColor);

private slots:
    void slotClicked();
};

#endif // QTBUTTONCOLOR_H
