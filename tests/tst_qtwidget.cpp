#include "widgets/qtwidget.h"
#include "testsupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Counts what the base class hands to its derived class.
class CountingWidget : public QtWidget
{
public:
    explicit CountingWidget(QWidget *parent = nullptr) : QtWidget(parent) {}

    int frames = 0;
    int moves = 0;
    int paints = 0;

    QTimer *clock() { return findChild<QTimer *>(); }
    void stopClock() { clock()->stop(); }
    // The private slot, as the frame clock calls it; false if it could not be called.
    [[nodiscard]] bool tick() { return QMetaObject::invokeMethod(this, "slotTimer"); }

protected:
    void drawFrame() override { ++frames; }
    void mouseMoveEvent(QMouseEvent *) override { ++moves; }
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        QtWidget::paintEvent(event);
    }
};

// Something that a rescale or a lost frame would show.
void drawPattern(QImage *image)
{
    image->fill(Qt::blue);
    QPainter painter(image);
    painter.fillRect(0, 0, image->width() / 2, image->height() / 3, Qt::red);
    painter.setPen(Qt::green);
    painter.drawLine(0, image->height() - 1, image->width() - 1, 0);
}

} // namespace

class TestQtWidget : public QObject
{
    Q_OBJECT

private slots:
    void windowHints();
    void initialImage_data();
    void initialImage();
    void resizeKeepsImageObject_data();
    void resizeKeepsImageObject();
    void sameSizeResizeKeepsPixels();
    void emptySizeGivesNullImage_data();
    void emptySizeGivesNullImage();
    void nullImagePaintsNothing();
    void emptyThenNonEmptyRecreatesImage();
    void tickDrawsOneFrame();
    void tickAtEmptySizeSkipsFrame();
    void ticksRepaintTheImage();
    void clockDrivesFrames();
    void mouseMoveWithoutButton();
};

void TestQtWidget::windowHints()
{
    CountingWidget widget;
    const Qt::WindowFlags flags = widget.windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
}

void TestQtWidget::initialImage_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<QSize>("size");
    QTest::newRow("top-level") << false << QSize(640, 480);
    QTest::newRow("child") << true << QSize(100, 30);
}

void TestQtWidget::initialImage()
{
    QFETCH(bool, withParent);
    QFETCH(QSize, size);
    QWidget parent;
    CountingWidget widget(withParent ? &parent : nullptr);
    QImage *image = widget.image();
    QVERIFY(image);
    QCOMPARE(image->size(), size);
    QCOMPARE(image->format(), QImage::Format_ARGB32);
    QVERIFY(allBlack(*image));
    QCOMPARE(widget.frames, 0);
}

void TestQtWidget::resizeKeepsImageObject_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("smaller") << QSize(33, 17);
    QTest::newRow("larger") << QSize(1024, 700);
    QTest::newRow("one pixel") << QSize(1, 1);
    QTest::newRow("only wider") << QSize(900, 480);
}

void TestQtWidget::resizeKeepsImageObject()
{
    QFETCH(QSize, size);
#ifdef Q_OS_WIN
    // Qt's Windows platform shows an empty top-level window at 160 pixels a
    // side; a child keeps the size it is given.
    QWidget host;
    host.resize(100, 100);
    CountingWidget widget(&host);
#else
    CountingWidget widget;
#endif
    QImage *image = widget.image();
    resizeTo(&widget, size);
    QCOMPARE(widget.image(), image);
    QCOMPARE(image->size(), size);
    QCOMPARE(image->format(), QImage::Format_ARGB32);
    QCOMPARE(widget.frames, 0);  // a resize draws no frame
}

void TestQtWidget::sameSizeResizeKeepsPixels()
{
    CountingWidget widget;
    resizeTo(&widget, QSize(64, 48));
    drawPattern(widget.image());
    const QImage before = widget.image()->copy();
    QResizeEvent event(QSize(64, 48), QSize(64, 48));
    QCoreApplication::sendEvent(&widget, &event);
    QCOMPARE(*widget.image(), before);
}

void TestQtWidget::emptySizeGivesNullImage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("no width") << QSize(0, 40);
    QTest::newRow("no height") << QSize(40, 0);
    QTest::newRow("nothing") << QSize(0, 0);
}

void TestQtWidget::emptySizeGivesNullImage()
{
    QFETCH(QSize, size);
#ifdef Q_OS_WIN
    // Qt's Windows platform shows an empty top-level window at 160 pixels a
    // side; a child keeps the size it is given.
    QWidget host;
    host.resize(100, 100);
    CountingWidget widget(&host);
#else
    CountingWidget widget;
#endif
    QImage *image = widget.image();
    resizeTo(&widget, size);
    QCOMPARE(widget.image(), image);
    QVERIFY(image->isNull());
    QCOMPARE(image->width(), 0);
    QCOMPARE(image->height(), 0);

    // Shown and ticking at that size: nothing to draw, nothing breaks.
    QTimer *clock = widget.clock();
    QVERIFY(clock);
    QSignalSpy timeouts(clock, &QTimer::timeout);
    widget.show();
    widget.window()->show();
    QTRY_VERIFY_WITH_TIMEOUT(timeouts.count() >= 2, 2000);
    QVERIFY(widget.isVisible());
    QCOMPARE(widget.size(), size);
    QCOMPARE(widget.frames, 0);
    QVERIFY(image->isNull());
}

void TestQtWidget::nullImagePaintsNothing()
{
    CountingWidget widget;
    widget.stopClock();
    resizeTo(&widget, QSize(20, 10));
    *widget.image() = QImage();

    QImage target(20, 10, QImage::Format_ARGB32);
    target.fill(Qt::yellow);
    const QImage before = target.copy();
    // No window background: only the paint handler could change the target.
    widget.render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
    QCOMPARE(widget.paints, 1);
    QCOMPARE(target, before);
}

void TestQtWidget::emptyThenNonEmptyRecreatesImage()
{
    CountingWidget widget;
    QImage *image = widget.image();
    drawPattern(image);
    resizeTo(&widget, QSize(0, 30));
    QVERIFY(image->isNull());

    resizeTo(&widget, QSize(50, 20));
    QCOMPARE(widget.image(), image);
    QCOMPARE(image->size(), QSize(50, 20));
    QCOMPARE(image->format(), QImage::Format_ARGB32);
    QVERIFY(allBlack(*image));

    // From then on it rescales as usual.
    resizeTo(&widget, QSize(70, 35));
    QCOMPARE(image->size(), QSize(70, 35));
}

void TestQtWidget::tickDrawsOneFrame()
{
    CountingWidget widget;
    widget.stopClock();
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(widget.tick());
        QCOMPARE(widget.frames, i);
    }
}

void TestQtWidget::tickAtEmptySizeSkipsFrame()
{
    CountingWidget widget;
    widget.stopClock();
    resizeTo(&widget, QSize(0, 25));
    QVERIFY(widget.tick());
    QVERIFY(widget.tick());
    QCOMPARE(widget.frames, 0);

    resizeTo(&widget, QSize(25, 25));
    QVERIFY(widget.tick());
    QCOMPARE(widget.frames, 1);
}

void TestQtWidget::ticksRepaintTheImage()
{
    CountingWidget widget;
    widget.stopClock();
    resizeTo(&widget, QSize(80, 60));
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Let the paints of showing settle.
    QTRY_VERIFY(widget.paints > 0);
    int settled;
    do {
        settled = widget.paints;
        QTest::qWait(100);
    } while (widget.paints != settled);
    const int paintsBefore = widget.paints;

    // Several ticks before the event loop runs: one paint, of the latest image.
    QVERIFY(widget.tick());
    drawPattern(widget.image());
    QVERIFY(widget.tick());
    QVERIFY(widget.tick());
    QCOMPARE(widget.frames, 3);
    QTRY_VERIFY(widget.paints > paintsBefore);
    QTest::qWait(50);
    QCOMPARE(widget.paints, paintsBefore + 1);

    // The paint handler copies the image unscaled to the origin.
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), QSize(80, 60));
    QCOMPARE(shown, *widget.image());
}

void TestQtWidget::clockDrivesFrames()
{
    // The 40 ms clock runs from construction, shown or not.
    CountingWidget widget;
    QTRY_VERIFY_WITH_TIMEOUT(widget.frames >= 3, 2000);
}

// Moves with no button held reach the widget only with mouse tracking on.
void TestQtWidget::mouseMoveWithoutButton()
{
    CountingWidget widget;
    widget.stopClock();
    resizeTo(&widget, QSize(80, 60));
    for (int i = 0; i < 3; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(10 + i, 10), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
    }
    QCOMPARE(widget.moves, 3);
}

QTEST_MAIN(TestQtWidget)
#include "tst_qtwidget.moc"
