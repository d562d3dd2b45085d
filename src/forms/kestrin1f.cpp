#include "kestrin1f.h"

#include "platform/win32.h"

#include <QCursor>

quint8 Kestrin1F::mouseMoveCount = 0;

Kestrin1F::Kestrin1F(QWidget *parent)
    : QtTrell(parent)
{
    setCursor(QCursor(Qt::BlankCursor));
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, NULL, 0);
}

Kestrin1F::~Kestrin1F()
{
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, NULL, 0);
}

void Kestrin1F::mousePressEvent(QMouseEvent *)
{
    close();
}

void Kestrin1F::mouseMoveEvent(QMouseEvent *)
{
    // A window that appears under the pointer gets a few moves of its own;
    // only the twelfth says the user is there.
    const quint8 seen = mouseMoveCount;
    mouseMoveCount = quint8(seen + 1);
    if (seen > 10)
        close();
}

void Kestrin1F::keyPressEvent(QKeyEvent *)
{
    close();
}
