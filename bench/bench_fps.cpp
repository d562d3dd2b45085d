// Counts the frames that a live QtTrell emits over ten seconds of its own
// event loop, and prints the rate: the frame clock's real pace.
#include "widgets/qttrell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const int seconds = 10;
    QtTrell trell(nullptr);
    trell.resize(1920, 1080);
    trell.show();

    long frames = 0;
    QObject::connect(&trell, &QtTrell::drawEvent, [&frames](QImage *) { ++frames; });

    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &application, &QApplication::quit);
    application.exec();

    const double elapsed = clock.nsecsElapsed() / 1e9;
    std::printf("platform %s, 1920x1080: %ld frames in %.2f s = %.2f frames per second\n",
                qPrintable(QApplication::platformName()), frames, elapsed, frames / elapsed);
    return 0;
}
