#include "forms/kestrin1f.h"
#include "forms/kestrin2f.h"
#include "forms/kestrin3f.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QtGlobal>

int main(int argc, char *argv[])
{
#ifndef Q_OS_WIN
    // The program draws with the raster engine only; without this, Qt's xcb
    // platform loads its OpenGL integration, and with it Mesa and LLVM.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
#endif

    QApplication application(argc, argv);
    QCoreApplication::setApplicationName("Kestrin Qt");
    QStringList arguments = QCoreApplication::arguments();
    QString mode = argc < 2 ? QString() : arguments.value(1).toLower();

    int result = 0;
    if (mode == "/s") {
        Kestrin1F window(nullptr);
        window.showFullScreen();
        result = application.exec();
    } else if (mode == "/p") {
        // A missing handle reads as an empty text, which gives handle 0.
        const int hwnd = arguments.value(2).toInt(nullptr, 10);
        Kestrin2F window(hwnd, nullptr);
        window.show();
        result = application.exec();
    } else {
        Kestrin3F window(nullptr);
        window.show();
        result = application.exec();
    }
    return result;
}
