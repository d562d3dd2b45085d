/*
 * Tests QtTrell, a widget animated by a private frame clock. Trell stops that clock and calls
 * slotTimer by name, so only the test advances frames. The tests expect each tick to raise the
 * static frameCounter and emit drawEvent with the widget's own image. A tick at a counter
 * divisible by 50 is expected to randomize figure 1, taking seven numbers, and a resize to
 * randomize both figures, taking fourteen. drawsSince() counts the numbers a step took, and
 * figuresFrom() and cycleStartFrame() rebuild the expected frames with QtFigure.
 */
#include "widgets/qtfigure.h"
#include "widgets/qttrell.h"
#include "testsupport.h"

#include <QPainter>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QtGlobal>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

// Lets QImage * travel in a QVariant, so QSignalSpy can record drawEvent's argument.
Q_DECLARE_METATYPE(QImage *)

namespace {

void seed(uint value)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(value);
    QT_WARNING_POP
}

int nextRandom()
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return qrand();
    QT_WARNING_POP
}

// How many numbers were taken from the generator since seed(value): the
// position of the next number in the reference sequence. Reseeds.
int drawsSince(uint value)
{
    // Takes the next number, reseeds, and finds the index of its first occurrence. If seven
    // numbers were taken, the next one is the eighth of the sequence, found at k = 7. Returns -1
    // if there is no match within 200.
    const int next = nextRandom();
    seed(value);
    for (int k = 0; k < 200; ++k)
        if (nextRandom() == next)
            return k;
    return -1;
}

// The frame clock stopped, so that only the test ticks.
class Trell : public QtTrell
{
public:
    explicit Trell(QWidget *parent = nullptr) : QtTrell(parent)
    {
        // Stops the first QTimer child found, so no frame arrives except through tick().
        findChild<QTimer *>()->stop();
    }
    // The private slot, as the frame clock calls it; false if it could not be called.
    [[nodiscard]] bool tick() { return QMetaObject::invokeMethod(this, "slotTimer"); }
};

// Declares a slot of the same name as the frame clock's, with a clock of its own.
class PollingTrell : public QtTrell
{
    Q_OBJECT

public:
    PollingTrell() : QtTrell(nullptr), m_poll(new QTimer(this))
    {
        // A string-based connection, resolved by the slot's name.
        connect(m_poll, SIGNAL(timeout()), this, SLOT(slotTimer()));
        m_poll->start(100);
    }

    QTimer *m_poll;
    int ownCalls = 0;
    int strayCalls = 0;

private slots:
    void slotTimer()
    {
        // sender() separates this object's own poll from any call that arrives from the base
        // class's clock.
        if (sender() == m_poll)
            ++ownCalls;
        else
            ++strayCalls;
    }
};

// The frame at cycle position 0 drawn from `from` towards `to`: `from`'s
// colour and vertices, stretched over the larger vertex count.
QImage cycleStartFrame(const QtFigure &from, const QtFigure &to, const QSize &size)
{
    QImage frame(size, QImage::Format_ARGB32);
    // The start frame uses as many vertices as the larger figure, filled by stretching `from`
    // through vertexAt().
    const int n = std::max(from.points().size(), to.points().size());
    QVector<QPoint *> stretched;
    for (int i = 0; i < n; ++i)
        stretched.append(from.vertexAt(i, n));
    QtFigure drawn(&frame);
    drawn.setColor(from.color());
    drawn.setPoints(stretched);
    // Filled after construction, just before draw(), since each frame is expected to start from
    // black.
    frame.fill(Qt::black);
    drawn.draw();
    return frame;
}

// The figures that `count` randomizations give from `value`, for `image`.
std::vector<std::unique_ptr<QtFigure>> figuresFrom(uint value, int count, QImage *image)
{
    // Seeds before constructing, so each constructor takes the next seven numbers. figures[0] and
    // figures[1] then match the pair made at a resize, and figures[2] matches the next
    // randomization of figure 1.
    seed(value);
    std::vector<std::unique_ptr<QtFigure>> figures;
    for (int i = 0; i < count; ++i)
        figures.push_back(std::make_unique<QtFigure>(image));
    return figures;
}

// One fixed run: a seed, resizes and ticks, across a cycle start.
[[nodiscard]] bool fixedRun(uint value, QVector<QImage> *frames)
{
    Trell trell;
    seed(value);
    resizeTo(&trell, QSize(200, 150));
    // Counter 47: the six ticks start at 47 to 52. The fourth tick, at 50, crosses a cycle start.
    QtTrell::frameCounter = 47;
    frames->clear();
    for (int i = 0; i < 6; ++i) {
        if (i == 2)
            resizeTo(&trell, QSize(300, 100));
        if (!trell.tick())
            return false;
        // Copies the frame, because the widget reuses one image for every tick.
        frames->append(trell.image()->copy());
    }
    return true;
}

} // namespace

class TestQtTrell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frameClockReachesBaseSlotOnly();
    void sameSeedSameFrames();
    void cycleStartBlendsFromCopyOfFigure1();
    void everyFrameStartsFromBlack();
    void drawEventCarriesOwnImage();
    void counterIncrementedBeforeSignal();
    void newEndFigureEveryFiftyFrames_data();
    void newEndFigureEveryFiftyFrames();
    void resizeRandomizesBothFigures();
    void emptySize_data();
    void emptySize();
    void counterPastIntMax();
};

void TestQtTrell::initTestCase()
{
    qRegisterMetaType<QImage *>("QImage*");
}

void TestQtTrell::frameClockReachesBaseSlotOnly()
{
    PollingTrell trell;
    int pollTimeouts = 0;
    connect(trell.m_poll, &QTimer::timeout, [&pollTimeouts] { ++pollTimeouts; });
    QSignalSpy frames(&trell, SIGNAL(drawEvent(QImage*)));
    const int counterBefore = QtTrell::frameCounter;

    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 5 && trell.ownCalls >= 3, 5000);
    // The base class's clock must never reach the derived class's slot of the same name.
    QCOMPARE(trell.strayCalls, 0);
    QCOMPARE(trell.ownCalls, pollTimeouts);
    // Exactly one counter step for each frame emitted.
    QCOMPARE(QtTrell::frameCounter - counterBefore, frames.count());
}

void TestQtTrell::sameSeedSameFrames()
{
    QVector<QImage> first, second, other;
    QVERIFY(fixedRun(4711, &first));
    QVERIFY(fixedRun(4711, &second));
    QCOMPARE(first.size(), 6);
    QCOMPARE(second.size(), 6);
    for (int i = 0; i < first.size(); ++i) {
        QVERIFY2(first.at(i) == second.at(i), qPrintable(QString("frame %1").arg(i)));
        QVERIFY(!allBlack(first.at(i)));
    }
    // The seed decides the run.
    QVERIFY(fixedRun(4712, &other));
    QVERIFY(other != first);
}

void TestQtTrell::cycleStartBlendsFromCopyOfFigure1()
{
    const QSize size(200, 150);
    const uint value = 99;
    Trell trell;
    seed(value);
    resizeTo(&trell, size);  // figure 0, then figure 1
    // 100 % 50 == 0, so this tick is a cycle start.
    QtTrell::frameCounter = 100;
    QVERIFY(trell.tick());

    QImage reference(size, QImage::Format_ARGB32);
    // figures[3] is the figure 1 of the following cycle.
    const auto figures = figuresFrom(value, 4, &reference);
    // Figure 1 as it stood before the frame, towards the new figure 1.
    QCOMPARE(*trell.image(), cycleStartFrame(*figures[1], *figures[2], size));
    // Rules out a blend that starts from figure 0.
    QVERIFY(*trell.image() != cycleStartFrame(*figures[0], *figures[2], size));

    // The end figure is reached only at the start of the next cycle.
    const QImage nextStart = cycleStartFrame(*figures[2], *figures[3], size);
    seed(value);
    // Skips 21 numbers, 14 from the resize and 7 from the first cycle start, so the next cycle
    // start draws figures[3].
    for (int i = 0; i < 21; ++i)
        nextRandom();
    // Ticks at 101 to 149 are mid-cycle. The tick after them, at 150, starts the next cycle.
    for (int i = 1; i < 50; ++i) {
        QVERIFY(trell.tick());
        QVERIFY(*trell.image() != nextStart);
    }
    QVERIFY(trell.tick());
    QCOMPARE(*trell.image(), nextStart);
}

void TestQtTrell::everyFrameStartsFromBlack()
{
    Trell trell;
    seed(5);
    resizeTo(&trell, QSize(160, 120));
    // Counter 10 is mid-cycle, so no numbers are drawn and the frame can be repeated.
    QtTrell::frameCounter = 10;
    QVERIFY(trell.tick());
    const QImage clean = trell.image()->copy();
    QVERIFY(!allBlack(clean));

    // Mid-cycle, the same position redraws the same figure.
    QtTrell::frameCounter = 10;
    // Paints over the frame. The next tick must clear this rather than draw on top of it.
    trell.image()->fill(Qt::white);
    QPainter(trell.image()).fillRect(10, 10, 50, 50, Qt::red);
    QVERIFY(trell.tick());
    QCOMPARE(*trell.image(), clean);
}

void TestQtTrell::drawEventCarriesOwnImage()
{
    Trell trell;
    QImage *image = trell.image();
    QSignalSpy spy(&trell, SIGNAL(drawEvent(QImage*)));
    // Two ticks bring the counter from 48 to 50.
    QtTrell::frameCounter = 48;

    QVERIFY(trell.tick());
    QVERIFY(trell.tick());
    resizeTo(&trell, QSize(90, 70));
    QCOMPARE(QtTrell::frameCounter, 50);  // a resize leaves the count alone
    QVERIFY(trell.tick());
    resizeTo(&trell, QSize(300, 40));
    QVERIFY(trell.tick());
    QVERIFY(trell.tick());

    QCOMPARE(spy.count(), 5);
    QCOMPARE(trell.image(), image);
    for (const QList<QVariant> &arguments : qAsConst(spy))
        QCOMPARE(arguments.at(0).value<QImage *>(), image);
    QCOMPARE(image->size(), QSize(300, 40));
}

void TestQtTrell::counterIncrementedBeforeSignal()
{
    Trell trell;
    QVector<int> seen;
    // Reads the counter inside the slot, so the values seen are those after the increment.
    connect(&trell, &QtWidget::drawEvent, [&seen](QImage *) { seen.append(QtTrell::frameCounter); });
    QtTrell::frameCounter = 7;
    QVERIFY(trell.tick());
    QVERIFY(trell.tick());
    QVERIFY(trell.tick());
    QCOMPARE(seen, QVector<int>({8, 9, 10}));
    QCOMPARE(QtTrell::frameCounter, 10);
}

void TestQtTrell::newEndFigureEveryFiftyFrames_data()
{
    QTest::addColumn<int>("start");
    QTest::newRow("from 0") << 0;
    QTest::newRow("mid-cycle") << 30;
    QTest::newRow("large count") << 987654321;
}

void TestQtTrell::newEndFigureEveryFiftyFrames()
{
    QFETCH(int, start);
    Trell trell;
    QtTrell::frameCounter = start;
    for (int i = 0; i < 120; ++i) {
        const int counter = QtTrell::frameCounter;
        QCOMPARE(counter, start + i);
        // Reseeds before each tick, so drawsSince() counts only that tick's numbers.
        seed(1234);
        QVERIFY(trell.tick());
        // A cycle start randomizes figure 1 only: seven numbers.
        QCOMPARE(drawsSince(1234), counter % 50 == 0 ? 7 : 0);
    }
}

void TestQtTrell::resizeRandomizesBothFigures()
{
    Trell trell;
    seed(3);
    resizeTo(&trell, QSize(120, 80));
    // Fourteen numbers: two figures of seven each.
    QCOMPARE(drawsSince(3), 14);
    seed(3);
    resizeTo(&trell, QSize(130, 80));
    resizeTo(&trell, QSize(140, 80));
    QCOMPARE(drawsSince(3), 28);
}

void TestQtTrell::emptySize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("no width") << QSize(0, 150);
    QTest::newRow("no height") << QSize(200, 0);
    QTest::newRow("nothing") << QSize(0, 0);
}

void TestQtTrell::emptySize()
{
    QFETCH(QSize, size);
    Trell trell;
    QImage *image = trell.image();
    QSignalSpy spy(&trell, SIGNAL(drawEvent(QImage*)));

    seed(77);
    resizeTo(&trell, size);
    // An empty size leaves the image null and draws nothing.
    QVERIFY(image->isNull());
    QCOMPARE(drawsSince(77), 0);

    // Ticks skip, even at a cycle start.
    QtTrell::frameCounter = 50;
    seed(77);
    QVERIFY(trell.tick());
    QVERIFY(trell.tick());
    QCOMPARE(spy.count(), 0);
    // Skipped ticks do not advance the counter.
    QCOMPARE(QtTrell::frameCounter, 50);
    QCOMPARE(drawsSince(77), 0);

    // A later size brings back the image, and figures made for it.
    const QSize later(120, 90);
    seed(77);
    resizeTo(&trell, later);
    QCOMPARE(trell.image(), image);
    QCOMPARE(image->size(), later);
    QCOMPARE(image->format(), QImage::Format_ARGB32);
    QVERIFY(allBlack(*image));
    QVERIFY(trell.tick());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(QtTrell::frameCounter, 51);
    // Counter 50 made this first tick a cycle start, which is why figures[1] blends towards
    // figures[2] below.
    QCOMPARE(drawsSince(77), 21);  // 14 at the resize, 7 at the cycle start

    QImage reference(later, QImage::Format_ARGB32);
    const auto figures = figuresFrom(77, 3, &reference);
    QCOMPARE(*image, cycleStartFrame(*figures[1], *figures[2], later));
}

void TestQtTrell::counterPastIntMax()
{
    Trell trell;
    QSignalSpy spy(&trell, SIGNAL(drawEvent(QImage*)));
    // INT_MAX - 2 gives position 45. The counter must stay non-negative past INT_MAX, and its
    // position must go on from 49 to 0.
    QtTrell::frameCounter = INT_MAX - 2;
    QVector<int> positions;
    QVector<int> starts;
    for (int i = 0; i < 56; ++i) {
        const int counter = QtTrell::frameCounter;
        QVERIFY(counter >= 0);
        positions.append(counter % 50);
        seed(8);
        QVERIFY(trell.tick());
        if (drawsSince(8) == 7)
            starts.append(i);
    }
    QCOMPARE(positions.mid(0, 6), QVector<int>({45, 46, 47, 48, 49, 0}));
    for (int i = 1; i < positions.size(); ++i)
        QCOMPARE(positions.at(i), (positions.at(i - 1) + 1) % 50);
    // Cycle starts fifty ticks apart: at the position-0 tick and at the one fifty ticks later.
    QCOMPARE(starts, QVector<int>({5, 55}));
    QCOMPARE(spy.count(), 56);
}

QTEST_MAIN(TestQtTrell)
#include "tst_qttrell.moc"
