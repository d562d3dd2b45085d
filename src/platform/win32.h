#ifndef KESTRIN_WIN32_H
#define KESTRIN_WIN32_H

// The few Windows services that the full-screen and preview windows call.
// On Windows they are the system's own; elsewhere a stand-in of ours with
// the same names, so that the windows' code is one on every platform.

#include <QByteArray>

#ifdef Q_OS_WIN

// Keep windows.h's min and max macros out of the Qt code that follows.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#else

#include <cstdint>

typedef struct HWND__ *HWND;
typedef int BOOL;
typedef unsigned int UINT;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct RECT
{
    long left;
    long top;
    long right;
    long bottom;
};

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

const UINT WM_DESTROY = 0x0002;
const UINT WM_SYSCOMMAND = 0x0112;
const UINT SPI_SETSCREENSAVERRUNNING = 0x0061;
const UINT SPI_GETSCREENSAVERRUNNING = 0x0072;

// SPI_SETSCREENSAVERRUNNING records the state in the process;
// SPI_GETSCREENSAVERRUNNING writes it to the BOOL that pvParam points to.
BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, void *pvParam, UINT fWinIni);

// Moves the child window into the parent at (0, 0); parent 0 is the root.
// Returns the previous parent, or 0 on failure.
HWND SetParent(HWND hWndChild, HWND hWndNewParent);

// {0, 0, width, height} of the window; FALSE and the rectangle untouched
// when there is no such window.
BOOL GetClientRect(HWND hWnd, RECT *lpRect);

#endif

// Turns what QWidget::nativeEvent receives for the window into a MSG.
// On Windows that is the message as it came. On X11 only two events count:
// the window's own DestroyNotify (WM_DESTROY) and a WM_DELETE_WINDOW request
// (WM_SYSCOMMAND); anything else gives false and leaves msg alone.
bool nativeMessage(const QByteArray &eventType, void *message, HWND window, MSG *msg);

#endif // KESTRIN_WIN32_H
