/*
 * Checks QtFigure against a model rebuilt from Qt's global random generator. randomize() is
 * expected to take exactly seven numbers, in this order: blue, green, red, a radius offset, centre
 * x, centre y and a vertex count. sequence() records those numbers and reseeds, so the figure then
 * draws the same ones. star() and the size formulas in baseOf() rebuild the expected vertices, and
 * findSetup() and radiusOf() run that model in reverse. Further tests compare draw() pixel by
 * pixel with single reference lines, and check that setPoints() and copyFrom() keep copies of
 * their own.
 */
#include <QtTest>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

#include "widgets/qtfigure.h"

namespace {

// A turn slightly short of 2π. The expected vertices in workedExamples depend on it: with an exact
// 2π, several of them move by one pixel.
const double kTurn = 6.28318530718;
// Fill colour of every reference image, and the test for whether a pixel is unlit.
const QColor kBlack(0, 0, 0);

// qsrand()/qrand() are deprecated in Qt 5.15; the figures still draw from them.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
void seedRandom(uint seed) { qsrand(seed); }
// QtFigure uses the same generator, so any call made between seeding and randomize() shifts the
// numbers the figure gets.
int nextRandom() { return qrand(); }
QT_WARNING_POP

// The first eight numbers the generator yields after seed; leaves it seeded.
QVector<int> sequence(uint seed)
{
    seedRandom(seed);
    // Eight numbers: seven for randomize(), and an eighth that shows nothing more was taken.
    QVector<int> r(8);
    for (int &v : r)
        v = nextRandom();
    // Reseeds after reading, so the next consumer gets r[0] first.
    seedRandom(seed);
    return r;
}

int baseOf(const QSize &size)
{
    // For 640x480 this gives 480 / 16 + 10 = 40. Adding r % (3 * base) then gives radii from 40 to
    // 159.
    return std::min(size.width(), size.height()) / 16 + 10;
}

QVector<QPoint> star(double radius, double cx, double cy, int n, double turn)
{
    QVector<QPoint> v;
    for (int k = 0; k < n; ++k) {
        // Vertex k sits at angle k * turn / n, with vertex 0 at (cx + R, cy). For R = 100, centre
        // (200, 150), n = 8 and k = 1, the angle is about 0.785, so x = 270.7 becomes 270 and y =
        // 220.7 becomes 220.
        const double angle = (k * turn) / n;
        const double x = std::cos(angle) * radius + cx;
        const double y = std::sin(angle) * radius + cy;
        // int() truncates toward zero, so negative coordinates move up. In the n=5 example, -80.9
        // becomes -80.
        v << QPoint(int(x), int(y));
    }
    return v;
}

// Dereferences each pointer, so two figures compare by point value and not by address.
QVector<QPoint> values(const QVector<QPoint*> &points)
{
    QVector<QPoint> v;
    for (const QPoint *p : points)
        v << *p;
    return v;
}

QImage blackImage(int w = 100, int h = 100)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(kBlack);
    return image;
}

// The pixels one line lights on its own, drawn with the figure's kind of pen.
QImage lineImage(const QPoint &a, const QPoint &b, const QSize &size)
{
    QImage image = blackImage(size.width(), size.height());
    QPainter painter(&image);
    painter.setPen(QColor(Qt::white));
    painter.drawLine(QLine(a, b));
    return image;
}

// A seed and an image size for which randomize() yields the given figure.
bool findSetup(int radius, int cx, int cy, int n, uint *seed, QSize *size)
{
    // A seed is usable only if its seventh number gives the wanted vertex count through r[6] % 10
    // + 5.
    for (uint s = 1; s < 2000000; ++s) {
        const QVector<int> r = sequence(s);
        if (r[6] % 10 + 5 != n)
            continue;
        QVector<int> widths, heights;
        // Requires d > cx, because r[4] % d is always below d, so smaller widths can never place
        // the centre at cx.
        for (int d = 256; d <= 2000; ++d) {
            if (d > cx && r[4] % d == cx)
                widths << d;
            if (d > cy && r[5] % d == cy)
                heights << d;
        }
        for (int w : widths) {
            for (int h : heights) {
                const int base = baseOf(QSize(w, h));
                // The radius can only be checked once both sides are fixed, because base comes
                // from the shorter side.
                if (base + r[3] % (3 * base) == radius) {
                    *seed = s;
                    *size = QSize(w, h);
                    return true;
                }
            }
        }
    }
    return false;
}

// The radius that, with vertex 0 = (cx + R, cy), reproduces every vertex; -1 if
// none or several do.
int radiusOf(const QVector<QPoint> &v, int maxRadius)
{
    int found = -1;
    for (int radius = 0; radius <= maxRadius; ++radius) {
        // Vertex 0 lies R to the right of the centre, so each candidate R fixes the centre at
        // (v0.x - R, v0.y).
        if (star(radius, v[0].x() - radius, v[0].y(), v.size(), kTurn) != v)
            continue;
        // A second radius that fits makes the figure ambiguous, so it counts as no match.
        if (found >= 0)
            return -1;
        found = radius;
    }
    return found;
}

} // namespace

class TestQtFigure : public QObject
{
    Q_OBJECT

private slots:
    void workedExamples_data();
    void workedExamples();
    void randomizeDrawOrder_data();
    void randomizeDrawOrder();
    void constructorRandomizes();
    void rangesByImageSize_data();
    void rangesByImageSize();
    void emptyImage_data();
    void emptyImage();
    void resizedImage();
    void chords_data();
    void chords();
    void vertexAt_data();
    void vertexAt();
    void setPointsCopies();
    void setPointsWithOwnPoints();
    void copyFrom();
};

void TestQtFigure::workedExamples_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<int>("n");
    QTest::addColumn<QVector<QPoint>>("expected");

    // With an exact 2*pi turn, vertices 2, 4 and 6 would be (200, 250), (100, 150), (199, 50).
    QTest::newRow("n=8")
        << 100 << QPoint(200, 150) << 8
        << QVector<QPoint>{{300, 150}, {270, 220}, {199, 250}, {129, 220},
                           {100, 149}, {129, 79}, {200, 50}, {270, 79}};
    // With an exact 2*pi turn, vertices 1 to 4 would be (250, 236), (150, 236), (100, 150), (149, 63).
    QTest::newRow("n=6")
        << 100 << QPoint(200, 150) << 6
        << QVector<QPoint>{{300, 150}, {249, 236}, {149, 236}, {100, 149}, {150, 63}, {250, 63}};
    // Flooring instead of truncating, vertices 2 to 4 would be (-81, 58), (-81, -59), (30, -96).
    QTest::newRow("n=5 negative")
        << 100 << QPoint(0, 0) << 5
        << QVector<QPoint>{{100, 0}, {30, 95}, {-80, 58}, {-80, -58}, {30, -95}};
}

void TestQtFigure::workedExamples()
{
    QFETCH(int, radius);
    QFETCH(QPoint, centre);
    QFETCH(int, n);
    QFETCH(QVector<QPoint>, expected);

    uint seed = 0;
    QSize size;
    QVERIFY2(findSetup(radius, centre.x(), centre.y(), n, &seed, &size),
             "no seed and image size give this figure");

    // The figure keeps a pointer to this image variable. Assigning a new QImage below therefore
    // changes the size that randomize() reads.
    QImage image(1, 1, QImage::Format_ARGB32);
    QtFigure figure(&image);
    image = QImage(size, QImage::Format_ARGB32);
    // Seeds after construction, because the constructor has already drawn its own numbers.
    seedRandom(seed);
    figure.randomize();
    QCOMPARE(values(figure.points()), expected);
}

void TestQtFigure::randomizeDrawOrder_data()
{
    QTest::addColumn<uint>("seed");
    QTest::addColumn<QSize>("size");
    QTest::newRow("seed 1") << 1u << QSize(640, 480);
    QTest::newRow("seed 42") << 42u << QSize(640, 480);
    QTest::newRow("seed 123456789") << 123456789u << QSize(333, 777);
    QTest::newRow("seed max") << 0xFFFFFFFFu << QSize(1920, 1080);
}

void TestQtFigure::randomizeDrawOrder()
{
    QFETCH(uint, seed);
    QFETCH(QSize, size);

    QImage image(size, QImage::Format_ARGB32);
    QtFigure figure(&image);
    // Seeds after construction, so randomize() reads r[0] to r[6].
    const QVector<int> r = sequence(seed);
    figure.randomize();
    const int next = nextRandom();

    QCOMPARE(next, r[7]);  // exactly seven numbers taken
    QCOMPARE(figure.color(), QColor(r[2] % 256, r[1] % 256, r[0] % 256, 255));
    const int base = baseOf(size);
    // For 640x480, base is 40, so the radius is 40 + r[3] % 120.
    const int radius = base + r[3] % (3 * base);
    const int n = r[6] % 10 + 5;
    QCOMPARE(values(figure.points()),
             star(radius, r[4] % size.width(), r[5] % size.height(), n, kTurn));
}

void TestQtFigure::constructorRandomizes()
{
    QImage image(640, 480, QImage::Format_ARGB32);
    // Seeds before construction, so the constructor itself takes r[0] to r[6].
    const QVector<int> r = sequence(7);
    QtFigure figure(&image);
    QCOMPARE(nextRandom(), r[7]);

    seedRandom(7);
    // Reseeding with the same value must rebuild the identical figure.
    QtFigure again(&image);
    QCOMPARE(again.color(), QColor(r[2] % 256, r[1] % 256, r[0] % 256));
    QCOMPARE(values(figure.points()), values(again.points()));
    QCOMPARE(figure.points().size(), r[6] % 10 + 5);
}

void TestQtFigure::rangesByImageSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("minRadius");
    QTest::addColumn<int>("maxRadius");
    // 100x30 gives base 30 / 16 + 10 = 11 and a top radius of 11 + 32 = 43. 1920x1080 gives 1080 /
    // 16 + 10 = 77 and 77 + 230 = 307.
    QTest::newRow("640x480") << QSize(640, 480) << 40 << 159;
    QTest::newRow("100x30") << QSize(100, 30) << 11 << 43;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << 77 << 307;
}

void TestQtFigure::rangesByImageSize()
{
    QFETCH(QSize, size);
    QFETCH(int, minRadius);
    QFETCH(int, maxRadius);

    QImage image(size, QImage::Format_ARGB32);
    // A fixed seed and 3000 draws must reach both ends of each radius range exactly. The loop
    // checks this with lowest and highest.
    seedRandom(2024);
    QtFigure figure(&image);
    int lowest = INT_MAX, highest = INT_MIN;
    QSet<int> counts;
    for (int i = 0; i < 3000; ++i) {
        figure.randomize();
        const QVector<QPoint> v = values(figure.points());
        QVERIFY(v.size() >= 5 && v.size() <= 14);
        counts.insert(v.size());
        // Recover R and the centre from the vertices themselves.
        const int radius = radiusOf(v, 2 * maxRadius);
        QVERIFY2(radius >= 0, qPrintable(QString("figure %1 is no regular star").arg(i)));
        QVERIFY2(radius >= minRadius && radius <= maxRadius, qPrintable(QString::number(radius)));
        const int cx = v[0].x() - radius;
        const int cy = v[0].y();
        QVERIFY(cx >= 0 && cx < size.width());
        QVERIFY(cy >= 0 && cy < size.height());
        lowest = std::min(lowest, radius);
        highest = std::max(highest, radius);
    }
    QCOMPARE(lowest, minRadius);
    QCOMPARE(highest, maxRadius);
    QCOMPARE(counts.size(), 10);
}

void TestQtFigure::emptyImage_data()
{
    QTest::addColumn<QImage>("empty");
    QTest::newRow("null") << QImage();
    QTest::newRow("zero width") << QImage(0, 40, QImage::Format_ARGB32);
    QTest::newRow("zero height") << QImage(40, 0, QImage::Format_ARGB32);
}

void TestQtFigure::emptyImage()
{
    QFETCH(QImage, empty);

    // The figure is built on a real image first, then the same variable is switched to the empty
    // one.
    QImage image = blackImage(50, 50);
    QtFigure figure(&image);
    image = empty;
    const QVector<int> r = sequence(99);
    figure.randomize();
    // Even with nothing to measure against, randomize() still takes exactly seven numbers.
    QCOMPARE(nextRandom(), r[7]);

    const int n = r[6] % 10 + 5;
    QCOMPARE(figure.color(), QColor(r[2] % 256, r[1] % 256, r[0] % 256));
    const QVector<QPoint> vertices = values(figure.points());
    QCOMPARE(vertices.size(), n);
    figure.draw();

    // Nothing to draw on: the image stays as it was, the figure as it was.
    QVERIFY(image.isNull());
    QCOMPARE(image, empty);
    QCOMPARE(values(figure.points()), vertices);
    QCOMPARE(figure.color(), QColor(r[2] % 256, r[1] % 256, r[0] % 256));
    // With n equal to the point count, vertexAt(i, n) must return point i itself, compared by
    // pointer.
    for (int i = 0; i < n; ++i)
        QCOMPARE(figure.vertexAt(i, n), figure.points().at(i));

    // Back to a real size, the figure draws again.
    image = blackImage(50, 50);
    figure.randomize();
    figure.draw();
    QVERIFY(image != blackImage(50, 50));
}

void TestQtFigure::resizedImage()
{
    QImage image(640, 480, QImage::Format_ARGB32);
    QtFigure figure(&image);
    const QVector<int> r = sequence(31337);
    figure.randomize();
    const QVector<QPoint> atOldSize = values(figure.points());
    image = QImage(100, 30, QImage::Format_ARGB32);
    seedRandom(31337);
    figure.randomize();

    // The same numbers, read against the image's new size.
    const int n = r[6] % 10 + 5;
    QVERIFY(values(figure.points()) != atOldSize);
    QCOMPARE(values(figure.points()), star(11 + r[3] % 33, r[4] % 100, r[5] % 30, n, kTurn));
}

void TestQtFigure::chords_data()
{
    QTest::addColumn<QVector<QPoint>>("vertices");
    QTest::addColumn<QVector<QPoint>>("chords");  // (k, j) vertex pairs

    const QVector<QPoint> pentagon{{90, 50}, {62, 88}, {17, 73}, {17, 26}, {62, 11}};
    const QVector<QPoint> hexagon{{90, 50}, {70, 84}, {30, 84}, {10, 50}, {30, 15}, {70, 15}};
    const QVector<QPoint> octagon{{90, 50}, {78, 78}, {50, 90}, {21, 78},
                                  {10, 50}, {21, 21}, {50, 10}, {78, 21}};

    // Each vertex k joins vertex (k + n / 2 + 1) % n. For n = 5 the step is 3, giving 0-3, 1-4,
    // 2-0 and so on. For n = 6 the step is 4, giving triangles 0-4-2 and 1-5-3.
    QTest::newRow("5") << pentagon << QVector<QPoint>{{0, 3}, {1, 4}, {2, 0}, {3, 1}, {4, 2}};
    QTest::newRow("6 two triangles")
        << hexagon << QVector<QPoint>{{0, 4}, {1, 5}, {2, 0}, {3, 1}, {4, 2}, {5, 3}};
    // For n = 8 the step is 5.
    QTest::newRow("8") << octagon
                       << QVector<QPoint>{{0, 5}, {1, 6}, {2, 7}, {3, 0},
                                          {4, 1}, {5, 2}, {6, 3}, {7, 4}};
    // No vertices means no chords, so the image must stay black apart from the marker check.
    QTest::newRow("0") << QVector<QPoint>{} << QVector<QPoint>{};
    // For n = 1 the step is 1, and (0 + 1) % 1 = 0, so the vertex joins itself. For n = 2 the step
    // is 2, so each vertex again joins itself.
    QTest::newRow("1") << QVector<QPoint>{{40, 40}} << QVector<QPoint>{{0, 0}};
    QTest::newRow("2") << QVector<QPoint>{{20, 20}, {80, 70}} << QVector<QPoint>{{0, 0}, {1, 1}};
    QTest::newRow("3") << QVector<QPoint>{{20, 20}, {80, 30}, {40, 85}}
                       << QVector<QPoint>{{0, 2}, {1, 0}, {2, 1}};
    QTest::newRow("4") << QVector<QPoint>{{20, 20}, {80, 25}, {75, 80}, {15, 70}}
                       << QVector<QPoint>{{0, 3}, {1, 0}, {2, 1}, {3, 2}};
}

void TestQtFigure::chords()
{
    QFETCH(QVector<QPoint>, vertices);
    QFETCH(QVector<QPoint>, chords);

    const QColor colour(30, 200, 90);
    const QColor marker(1, 2, 3);
    QImage image = blackImage();
    QtFigure figure(&image);
    // The caller's points are deleted right after setPoints(), so the drawing must come from the
    // figure's own copies.
    QVector<QPoint*> given;
    for (const QPoint &p : vertices)
        given << new QPoint(p);
    figure.setPoints(given);
    qDeleteAll(given);
    figure.setColor(colour);
    image.setPixelColor(0, 0, marker);  // off every chord: draw() must not clear it
    figure.draw();
    QCOMPARE(image.pixelColor(0, 0), marker);
    // Clears the marker so the whole image can be compared with the reference.
    image.setPixelColor(0, 0, kBlack);

    // The reference is the union of each expected chord drawn alone, recoloured to the figure's
    // colour.
    QImage expected = blackImage();
    for (const QPoint &c : chords) {
        const QImage line = lineImage(vertices[c.x()], vertices[c.y()], image.size());
        for (int y = 0; y < line.height(); ++y)
            for (int x = 0; x < line.width(); ++x)
                if (line.pixelColor(x, y) != kBlack)
                    expected.setPixelColor(x, y, colour);
    }
    QCOMPARE(image, expected);

    // Every chord a wrong rule would add lights pixels that must stay black.
    auto isChord = [&](int a, int b) {
        return chords.contains(QPoint(a, b)) || chords.contains(QPoint(b, a));
    };
    // Checks each vertex pair that is not an expected chord.
    for (int a = 0; a < vertices.size(); ++a) {
        for (int b = a + 1; b < vertices.size(); ++b) {
            if (isChord(a, b))
                continue;
            const QImage line = lineImage(vertices[a], vertices[b], image.size());
            int only = 0;
            for (int y = 0; y < line.height(); ++y) {
                for (int x = 0; x < line.width(); ++x) {
                    // Counts only the pixels that this wrong chord would light and the expected
                    // chords leave black.
                    if (line.pixelColor(x, y) == kBlack || expected.pixelColor(x, y) != kBlack)
                        continue;
                    ++only;
                    QCOMPARE(image.pixelColor(x, y), kBlack);
                }
            }
            // A wrong chord with no pixels of its own would go unnoticed, so the data must avoid
            // that case.
            QVERIFY2(only > 0, qPrintable(QString("chord %1-%2 not told apart").arg(a).arg(b)));
        }
    }
}

void TestQtFigure::vertexAt_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QVector<int>>("slotList");
    // Each table matches i * points / count rounded down. For 5 over 8 with i = 3, 15 / 8 gives
    // slot 1.
    QTest::newRow("5 over 8") << 8 << QVector<int>{0, 0, 1, 1, 2, 3, 3, 4};
    QTest::newRow("6 over 9") << 9 << QVector<int>{0, 0, 1, 2, 2, 3, 4, 4, 5};
    QTest::newRow("7 over 7") << 7 << QVector<int>{0, 1, 2, 3, 4, 5, 6};
}

void TestQtFigure::vertexAt()
{
    QFETCH(int, count);
    QFETCH(QVector<int>, slotList);

    QImage image = blackImage();
    QtFigure figure(&image);
    // The point count is one more than the highest slot in the table.
    const int size = *std::max_element(slotList.begin(), slotList.end()) + 1;
    QVector<QPoint*> given;
    // Distinct values (i * 10, i) let a point's value identify its slot.
    for (int i = 0; i < size; ++i)
        given << new QPoint(i * 10, i);
    figure.setPoints(given);
    qDeleteAll(given);

    const QVector<QPoint*> own = figure.points();
    QCOMPARE(own.size(), size);
    for (int i = 0; i < count; ++i) {
        // Pointer equality: vertexAt() hands out the figure's own point, not a copy.
        QCOMPARE(figure.vertexAt(i, count), own.at(slotList[i]));
        QCOMPARE(*figure.vertexAt(i, count), QPoint(slotList[i] * 10, slotList[i]));
    }
}

void TestQtFigure::setPointsCopies()
{
    QImage image = blackImage();
    const QVector<QPoint> original{{1, 2}, {3, 4}, {5, 6}};
    QVector<QPoint*> given;
    for (const QPoint &p : original)
        given << new QPoint(p);

    auto *figure = new QtFigure(&image);
    figure->setPoints(given);
    // None of the figure's pointers may be one of the caller's.
    for (QPoint *p : figure->points())
        QVERIFY(!given.contains(p));
    // Overwriting the caller's points must leave the figure's values unchanged.
    for (QPoint *p : given)
        *p = QPoint(-1, -1);
    QCOMPARE(values(figure->points()), original);

    // The caller's points outlive the figure (the sanitizer build sees any free).
    delete figure;
    for (QPoint *p : given)
        QCOMPARE(*p, QPoint(-1, -1));

    QtFigure other(&image);
    other.setPoints(given);
    qDeleteAll(given);
    QCOMPARE(values(other.points()), QVector<QPoint>(3, QPoint(-1, -1)));
    // An empty list leaves the figure with no points.
    other.setPoints({});
    QVERIFY(other.points().isEmpty());
}

void TestQtFigure::setPointsWithOwnPoints()
{
    QImage image = blackImage(640, 480);
    seedRandom(2718);
    QtFigure figure(&image);
    const QVector<QPoint> before = values(figure.points());
    // Passes the figure its own pointer list. The values must survive this.
    figure.setPoints(figure.points());
    QCOMPARE(values(figure.points()), before);

    // The drawing reads the copies (the sanitizer build sees any freed point)
    // and shows the figure as it was.
    figure.draw();
    QImage expected = blackImage(640, 480);
    QPainter painter(&expected);
    painter.setPen(figure.color());
    const int n = before.size();
    for (int k = 0; k < n; ++k)
        painter.drawLine(QLine(before[k], before[(k + n / 2 + 1) % n]));
    painter.end();
    QVERIFY(image != blackImage(640, 480));
    QCOMPARE(image, expected);
}

void TestQtFigure::copyFrom()
{
    QImage imageA = blackImage();
    QImage imageB = blackImage();
    auto *source = new QtFigure(&imageA);
    QtFigure copy(&imageB);
    QVector<QPoint*> given{new QPoint(10, 10), new QPoint(90, 20), new QPoint(50, 80),
                           new QPoint(20, 60), new QPoint(80, 70)};
    source->setPoints(given);
    qDeleteAll(given);
    source->setColor(QColor(250, 10, 20));

    copy.copyFrom(source);
    QCOMPARE(copy.color(), QColor(250, 10, 20));
    const QVector<QPoint> copied = values(copy.points());
    QCOMPARE(copied, values(source->points()));
    for (QPoint *p : copy.points())
        QVERIFY(!source->points().contains(p));

    // The copy draws only on its own image, so the source's image stays black.
    copy.draw();
    QCOMPARE(imageA, blackImage());
    QVERIFY(imageB != blackImage());

    // Randomizing and then deleting the source must leave the copy's points and colour unchanged.
    source->randomize();
    QVERIFY(values(source->points()) != copied);
    delete source;
    QCOMPARE(values(copy.points()), copied);
    QCOMPARE(copy.color(), QColor(250, 10, 20));
}

QTEST_MAIN(TestQtFigure)
#include "tst_qtfigure.moc"
