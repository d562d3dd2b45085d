// One frame of the animation, as the 40 ms tick and the paint handler make
// it: the draw step into the widget's image, then the image painted 1:1 onto
// a surface of the widget's size. Beside it, a plain fill of an image of the
// same size: the memory floor that every frame pays at least once. Prints,
// per size, how many floors one frame costs.
#include "widgets/qttrell.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPointF>
#include <QResizeEvent>
#include <QSize>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const QSize kSizes[] = {QSize(640, 480), QSize(1920, 1080), QSize(3840, 2160)};

std::string sizeName(const QSize &size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The animation at a given size, with the clock stopped: the benchmark ticks.
class FrameTrell : public QtTrell
{
public:
    explicit FrameTrell(const QSize &size) : QtTrell(nullptr)
    {
        findChild<QTimer *>()->stop();
        // Hidden widgets get their resize event only when shown; send it now.
        const QSize old = this->size();
        resize(size);
        QResizeEvent event(size, old);
        QCoreApplication::sendEvent(this, &event);
        setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    using QtTrell::drawFrame;
};

void setRates(benchmark::State &state, const QSize &size)
{
    const double bytes = double(size.width()) * size.height() * 4;
    state.SetBytesProcessed(int64_t(bytes * double(state.iterations())));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void frame(benchmark::State &state, QSize size)
{
    FrameTrell trell(size);
    // The offscreen platform's backing store is an RGB32 image.
    QImage surface(size, QImage::Format_RGB32);
    for (auto _ : state) {
        trell.drawFrame();
        QPainter painter(&surface);
        painter.drawImage(QPointF(0, 0), *trell.image());
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
        benchmark::ClobberMemory();
    }
    setRates(state, size);
}

void fill(benchmark::State &state, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    for (auto _ : state) {
        image.fill(Qt::black);
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    setRates(state, size);
}

// The console output as usual, and the real time of every run kept for the
// summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        std::printf("\n%-10s %14s %14s %14s\n", "size", "frame (us)", "fill (us)",
                    "frame / fill");
        for (const QSize &size : kSizes) {
            const auto frameTime = m_times.find("frame/" + sizeName(size));
            const auto fillTime = m_times.find("fill/" + sizeName(size));
            if (frameTime == m_times.end() || fillTime == m_times.end())
                continue;  // filtered out on the command line
            std::printf("%-10s %14.1f %14.1f %14.2f\n", sizeName(size).c_str(),
                        frameTime->second, fillTime->second,
                        frameTime->second / fillTime->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    for (const QSize &size : kSizes) {
        benchmark::RegisterBenchmark(("frame/" + sizeName(size)).c_str(), frame, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("fill/" + sizeName(size)).c_str(), fill, size)
            ->Unit(benchmark::kMicrosecond);
    }

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
