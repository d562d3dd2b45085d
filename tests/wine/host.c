/*
 * A stand-in for the screen-saver host's preview: one top-level window with
 * a client area of WIDTH x HEIGHT pixels.
 *
 *     kestrin_host WIDTH HEIGHT
 *
 * Prints the window's handle in decimal on a line of its own once the window
 * is shown. A line on standard input, or its end, destroys the window; the
 * program then prints "destroyed" and exits with 0. Exit code 2 for bad
 * arguments, 3 when the window cannot be made.
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#define WM_APP_DESTROY (WM_APP + 1)

static LRESULT CALLBACK hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_APP_DESTROY:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

/* Reading blocks, so it has a thread of its own; the window stays with the
 * thread that made it, which is the one that may destroy it. */
static DWORD WINAPI watchInput(LPVOID parameter)
{
    HWND hwnd = (HWND)parameter;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char c;
    DWORD got = 0;
    while (ReadFile(input, &c, 1, &got, NULL) && got == 1 && c != '\n')
        ;
    PostMessageW(hwnd, WM_APP_DESTROY, 0, 0);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const int width = atoi(argv[1]);
    const int height = atoi(argv[2]);
    if (width <= 0 || height <= 0)
        return 2;

    HINSTANCE instance = GetModuleHandleW(NULL);
    WNDCLASSW windowClass;
    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.lpfnWndProc = hostProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    windowClass.lpszClassName = L"KestrinTestHost";
    if (!RegisterClassW(&windowClass))
        return 3;

    /* The outer size that gives the asked-for client area. */
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT outer = {0, 0, width, height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    HWND hwnd = CreateWindowExW(0, windowClass.lpszClassName, L"preview host", style,
                                40, 40, outer.right - outer.left, outer.bottom - outer.top,
                                NULL, NULL, instance, NULL);
    if (!hwnd)
        return 3;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);

    /* Handles fit in 32 bits, which is what the preview's argument takes. */
    printf("%lu\n", (unsigned long)(ULONG_PTR)hwnd);
    fflush(stdout);

    HANDLE watcher = CreateThread(NULL, 0, watchInput, hwnd, 0, NULL);
    if (!watcher) {
        DestroyWindow(hwnd);
        return 3;
    }
    CloseHandle(watcher);

    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    printf("destroyed\n");
    fflush(stdout);
    return 0;
}
