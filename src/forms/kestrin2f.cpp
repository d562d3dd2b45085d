#include "kestrin2f.h"

#include "platform/win32.h"

#include <QPoint>
#include <QSize>
#include <QTimer>

#include <cstdint>

Kestrin2F::Kestrin2F(const int &hwnd, QWidget *parent)
    : QtTrell(parent)
{
    const HWND host = reinterpret_cast<HWND>(static_cast<std::intptr_t>(hwnd));
    const HWND self = reinterpret_cast<HWND>(winId());
    SetParent(self, host);

    // A handle that names no window gives no rectangle: keep our geometry.
    RECT rect;
    if (GetClientRect(host, &rect)) {
        move(QPoint(rect.left, rect.top));
        resize(QSize(rect.right - rect.left, rect.bottom - rect.top));
    }

    QTimer *poll = new QTimer(this);
    poll->start(1000);
    connect(poll, SIGNAL(timeout()), this, SLOT(slotTimer()));
}

bool Kestrin2F::nativeEvent(const QByteArray &eventType, void *message, long *)
{
    // Windows sends messages from inside the window's creation, before Qt
    // has recorded its handle; winId() here would start that creation again.
    MSG msg;
    if (!nativeMessage(eventType, message, reinterpret_cast<HWND>(internalWinId()), &msg))
        return false;
    if (msg.message == WM_DESTROY || msg.message == WM_SYSCOMMAND) {
        close();
        // The host may go while the preview is still being shown, before
        // the event loop runs: Qt cannot quit then, and show() may undo the
        // close. Closing once more from the loop ends the program all the same.
        QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
        return true;
    }
    return false;
}

void Kestrin2F::slotTimer()
{
    if (flag1F()) {
        close();
        return;
    }
    if (flag3F())
        close();
}
