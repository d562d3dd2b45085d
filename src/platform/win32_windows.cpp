// On Windows the services are the system's own; only the message hand-over
// is ours, and it passes the MSG on as it came.
#include "platform/win32.h"

bool nativeMessage(const QByteArray &, void *message, HWND, MSG *msg)
{
    if (!message)
        return false;
    *msg = *static_cast<const MSG *>(message);
    return true;
}
