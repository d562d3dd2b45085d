/*
 * A push button that shows a colour as its style-sheet background; a click opens the colour dialog
 * at the current colour, and a valid choice replaces it and emits colorChanged.
 */
#include "qtbuttoncolor.h"

#include <QColorDialog>
#include <QCursor>
#include <QPalette>

QtButtonColor::QtButtonColor(const QColor &color, QWidget *parent)
    : QPushButton(parent)
{
    setCursor(QCursor(Qt::PointingHandCursor));
    setColor(color);
    connect(this, SIGNAL(clicked()), this, SLOT(slotClicked()));
}

QColor QtButtonColor::color() const
{
    // The style sheet is the only record of the colour; Qt mirrors it here.
    return palette().color(QPalette::Current, QPalette::Window);
}

void QtButtonColor::setColor(const QColor &color)
{
    setStyleSheet(QString("background-color: %1").arg(color.name()));
    emit colorChanged(color);
}

void QtButtonColor::slotClicked()
{
    const QColor chosen = QColorDialog::getColor(color(), parentWidget(), QString(),
                                                 QColorDialog::ColorDialogOptions());
    // A cancelled dialog returns an invalid colour, which leaves the button unchanged.
    if (chosen.isValid())
        setColor(chosen);
}
