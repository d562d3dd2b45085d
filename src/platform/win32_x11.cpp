// Stand-in for the Windows services on Qt's xcb platform, working on Qt's
// own X connection. On any other platform (offscreen) the window calls fail,
// as on Windows for a handle that names no window.
#include "platform/win32.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

BOOL screenSaverRunning = FALSE;

xcb_connection_t *connection()
{
    return QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr;
}

xcb_window_t windowOf(HWND hwnd)
{
    return xcb_window_t(reinterpret_cast<std::uintptr_t>(hwnd));
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

bool isDeleteRequest(const xcb_client_message_event_t *event)
{
    xcb_connection_t *c = connection();
    if (!c || event->format != 32)
        return false;
    // Interned once: the atoms live as long as the X server.
    static const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    static const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    return protocols != XCB_ATOM_NONE && event->type == protocols
        && event->data.data32[0] == deleteWindow;
}

// Windows keeps a window through its WM_DESTROY; X has already destroyed it,
// together with the host, when DestroyNotify comes. Qt still hides, paints
// and destroys it after that, and the server answers each with an error
// about a window that is gone. Those errors, and only those, are dropped, so
// that the preview ends as quietly as on Windows.
class GoneWindows : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit GoneWindows(QObject *parent)
        : QObject(parent)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    void add(xcb_window_t window) { m_windows.insert(window); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (event->response_type != 0)
            return false;
        const auto *error = reinterpret_cast<const xcb_generic_error_t *>(event);
        return (error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE)
            && m_windows.contains(error->resource_id);
    }

private:
    QSet<xcb_window_t> m_windows;
};

void forgetErrorsAbout(xcb_window_t window)
{
    // Lives as long as the application, whose event dispatcher holds it.
    static QPointer<GoneWindows> gone;
    if (!gone) {
        if (!QCoreApplication::instance())
            return;
        gone = new GoneWindows(QCoreApplication::instance());
    }
    gone->add(window);
}

} // namespace

BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, void *pvParam, UINT)
{
    switch (uiAction) {
    case SPI_SETSCREENSAVERRUNNING:
        screenSaverRunning = uiParam ? TRUE : FALSE;
        return TRUE;
    case SPI_GETSCREENSAVERRUNNING:
        if (!pvParam)
            return FALSE;
        *static_cast<BOOL *>(pvParam) = screenSaverRunning;
        return TRUE;
    default:
        return FALSE;
    }
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent)
{
    xcb_connection_t *c = connection();
    if (!c || !hWndChild)
        return nullptr;
    const xcb_window_t child = windowOf(hWndChild);
    const xcb_window_t parent = hWndNewParent ? windowOf(hWndNewParent)
                                              : xcb_window_t(QX11Info::appRootWindow());

    // Checked requests bring their errors back here instead of to Qt's
    // event handler, so a window that does not exist is just a failure.
    xcb_generic_error_t *treeError = nullptr;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, child), &treeError);
    std::free(treeError);
    if (!tree)
        return nullptr;
    const xcb_window_t previous = tree->parent;
    std::free(tree);

    xcb_generic_error_t *error =
        xcb_request_check(c, xcb_reparent_window_checked(c, child, parent, 0, 0));
    if (error) {
        std::free(error);
        return nullptr;
    }
    return reinterpret_cast<HWND>(std::uintptr_t(previous));
}

BOOL GetClientRect(HWND hWnd, RECT *lpRect)
{
    xcb_connection_t *c = connection();
    if (!c || !hWnd || !lpRect)
        return FALSE;
    // A pixmap has a geometry too; only a window has attributes.
    const xcb_window_t window = windowOf(hWnd);
    const xcb_get_window_attributes_cookie_t isWindow = xcb_get_window_attributes(c, window);
    const xcb_get_geometry_cookie_t size = xcb_get_geometry(c, window);
    // Errors come back here, not to Qt's event handler: a bad handle is a
    // plain failure.
    xcb_generic_error_t *attributesError = nullptr;
    xcb_generic_error_t *geometryError = nullptr;
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, isWindow, &attributesError);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, size, &geometryError);
    std::free(attributesError);
    std::free(geometryError);
    const bool found = attributes && geometry;
    std::free(attributes);
    if (!found) {
        std::free(geometry);
        return FALSE;
    }
    lpRect->left = 0;
    lpRect->top = 0;
    lpRect->right = geometry->width;
    lpRect->bottom = geometry->height;
    std::free(geometry);
    return TRUE;
}

bool nativeMessage(const QByteArray &eventType, void *message, HWND window, MSG *msg)
{
    if (!message || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const xcb_window_t self = windowOf(window);

    UINT translated = 0;
    switch (event->response_type & 0x7f) {
    case XCB_DESTROY_NOTIFY: {
        const auto *destroy = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        if (destroy->window != self)
            return false;
        forgetErrorsAbout(self);
        translated = WM_DESTROY;
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (client->window != self || !isDeleteRequest(client))
            return false;
        translated = WM_SYSCOMMAND;
        break;
    }
    default:
        return false;
    }

    msg->hwnd = window;
    msg->message = translated;
    msg->wParam = 0;
    msg->lParam = 0;
    return true;
}
