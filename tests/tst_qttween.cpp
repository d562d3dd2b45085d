/*
 * Checks QtTween only through what it draws. Each case puts vertices and colours on two QtFigure
 * objects that share one black image with the tween, calls drawStep, and compares the whole image
 * against a single QtFigure drawn with the expected vertices and colour. Colour blending is also
 * checked directly through blendColor, using the fraction step / 50.0; the tests use steps 0 to
 * 49. The expected data encode three rules. Coordinates are truncated toward zero. A channel moves
 * by the truncated change from its source value. The shorter vertex list is stretched over the
 * longer one.
 */
#include <QtTest>

#include <QImage>

#include "widgets/qtfigure.h"
#include "widgets/qttween.h"

namespace {

// Every image here has this size, so comparing whole images also compares sizes.
const QSize kSize(120, 120);

// qsrand and qrand are deprecated, so the warning is silenced only around these two wrappers,
// which let the constructor test replay the global random sequence.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
void seedRandom(uint seed) { qsrand(seed); }
int nextRandom() { return qrand(); }
QT_WARNING_POP

QImage blackImage()
{
    // Every case compares against this black ARGB32 background.
    QImage image(kSize, QImage::Format_ARGB32);
    image.fill(Qt::black);
    return image;
}

void setFigure(QtFigure *figure, const QVector<QPoint> &vertices, const QColor &colour)
{
    // setPoints takes pointers, so each vertex is copied to the heap, and every copy is freed as
    // soon as the call returns.
    QVector<QPoint*> given;
    for (const QPoint &p : vertices)
        given << new QPoint(p);
    figure->setPoints(given);
    qDeleteAll(given);
    figure->setColor(colour);
}

// What a figure with these vertices and this colour draws on black.
QImage drawn(const QVector<QPoint> &vertices, const QColor &colour)
{
    // The reference image: a lone figure draws on its own fresh black image, the same size as a
    // Scene's.
    QImage image = blackImage();
    QtFigure figure(&image);
    setFigure(&figure, vertices, colour);
    figure.draw();
    return image;
}

// A blend between two figures on one black image, observed through its pixels.
struct Scene
{
    // Members are initialised in declaration order. The image exists before the figures that draw
    // on it, and both figures exist before the tween is given their addresses. Reordering the
    // members would hand out pointers to objects not yet built.
    QImage image = blackImage();
    QtFigure from{&image};
    QtFigure to{&image};
    QtTween tween{&image, &from, &to};

    QImage step(int step)
    {
        // Cleared first so the result holds only this step's drawing. It is returned by value, so
        // a later step's fill detaches and leaves an earlier result unchanged.
        image.fill(Qt::black);
        tween.drawStep(step);
        return image;
    }
};

} // namespace

class TestQtTween : public QObject
{
    Q_OBJECT

private slots:
    void constructor();
    void coordinates_data();
    void coordinates();
    void blendColor_data();
    void blendColor();
    void channelNeverReachesTarget();
    void drawnColourIsBlendedAndOpaque();
    void stepZeroIsSource();
    void stretch_data();
    void stretch();
    void setFigures();
    void degeneratePairs_data();
    void degeneratePairs();
};

void TestQtTween::constructor()
{
    QImage image = blackImage();
    QtFigure from(&image);
    QtFigure to(&image);
    // Seeding with 5 twice replays the same sequence. r holds its first eight values, so the value
    // drawn after the tween is built shows how many the constructor consumed.
    seedRandom(5);
    QVector<int> r(8);
    for (int &v : r)
        v = nextRandom();
    seedRandom(5);
    {
        QtTween tween(&image, &from, &to);
        QCOMPARE(nextRandom(), r[7]);  // its current figure took seven
    }
    QCOMPARE(image, blackImage());  // and nothing was drawn
}

void TestQtTween::coordinates_data()
{
    QTest::addColumn<QPoint>("source");
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<int>("firstStep");
    QTest::addColumn<int>("lastStep");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<QPoint>("wrong");  // rounded or floored instead of truncated

    // At step 25 of 50, x = 10 + 5 * 0.5 = 12.5 and y = 20 + 7 * 0.5 = 23.5. Truncation gives (12,
    // 23); rounding would give (13, 24).
    QTest::newRow("half way") << QPoint(10, 20) << QPoint(15, 27) << 25 << 25
                              << QPoint(12, 23) << QPoint(13, 24);
    // -10 + 7 * 0.5 = -6.5 truncates toward zero to -6, where floor would give -7.
    QTest::newRow("negative x half way") << QPoint(-10, 40) << QPoint(-3, 40) << 25 << 25
                                         << QPoint(-6, 40) << QPoint(-7, 40);
    QTest::newRow("negative y half way") << QPoint(40, -10) << QPoint(40, -3) << 25 << 25
                                         << QPoint(40, -6) << QPoint(40, -7);
    QTest::newRow("10 to 9 at 0") << QPoint(10, 40) << QPoint(9, 40) << 0 << 0
                                  << QPoint(10, 40) << QPoint(9, 40);
    // At step 1, x = 10 - 1 * 0.02 = 9.98, which truncates to 9, so x stays 10 only at step 0. The
    // negative row mirrors this: -9.98 truncates to -9.
    QTest::newRow("10 to 9 at 1..49") << QPoint(10, 40) << QPoint(9, 40) << 1 << 49
                                      << QPoint(9, 40) << QPoint(10, 40);
    QTest::newRow("-10 to -9 at 1..49") << QPoint(-10, 40) << QPoint(-9, 40) << 1 << 49
                                        << QPoint(-9, 40) << QPoint(-10, 40);
}

void TestQtTween::coordinates()
{
    QFETCH(QPoint, source);
    QFETCH(QPoint, target);
    QFETCH(int, firstStep);
    QFETCH(int, lastStep);
    QFETCH(QPoint, expected);
    QFETCH(QPoint, wrong);

    // Vertex 0 moves; the triangle's other two stand still and show it by their chords.
    const QPoint b(100, 110), c(110, 10);
    const QColor colour(200, 50, 50);
    const QImage right = drawn({expected, b, c}, colour);
    QVERIFY(right != drawn({wrong, b, c}, colour));  // the pixels tell the two apart

    Scene scene;
    setFigure(&scene.from, {source, b, c}, colour);
    setFigure(&scene.to, {target, b, c}, colour);
    // Every step in the range must give the same image, which holds only if truncation applies at
    // each one.
    for (int step = firstStep; step <= lastStep; ++step)
        QVERIFY2(scene.step(step) == right, qPrintable(QString("step %1").arg(step)));
}

void TestQtTween::blendColor_data()
{
    QTest::addColumn<QColor>("from");
    QTest::addColumn<QColor>("to");
    QTest::addColumn<int>("step");
    QTest::addColumn<QColor>("expected");

    // 200 + (0 - 200) * 0.5 = 100, and 0 + 255 * 0.5 = 127.5 truncates to 127.
    QTest::newRow("opposite channels") << QColor(200, 100, 0) << QColor(0, 100, 255) << 25
                                       << QColor(100, 100, 127);
    QTest::newRow("equal channels keep") << QColor(10, 100, 200) << QColor(10, 100, 0) << 25
                                         << QColor(10, 100, 100);
    QTest::newRow("step 0 is source") << QColor(1, 2, 3) << QColor(250, 251, 252) << 0
                                      << QColor(1, 2, 3);
    // At 0.98, 255 * 0.98 = 249.9 truncates to 249. The second channel gives 6, not 5, because the
    // change -249.9 is truncated to -249 before it is added. Likewise 100 - 67.62 gives 100 - 67 =
    // 33.
    QTest::newRow("step 49") << QColor(0, 255, 100) << QColor(255, 0, 31) << 49
                             << QColor(249, 6, 33);
    // Input alphas of 0 and 100 still give an alpha of 255.
    QTest::newRow("alphas ignored") << QColor(10, 20, 30, 0) << QColor(40, 50, 60, 100) << 25
                                    << QColor(25, 35, 45, 255);
}

void TestQtTween::blendColor()
{
    QFETCH(QColor, from);
    QFETCH(QColor, to);
    QFETCH(int, step);
    QFETCH(QColor, expected);

    Scene scene;
    // blendColor takes a fraction rather than a step; step 25 becomes 0.5.
    const QColor blended = scene.tween.blendColor(from, to, step / 50.0);
    QCOMPARE(blended, expected);
    QCOMPARE(blended.alpha(), 255);
}

void TestQtTween::channelNeverReachesTarget()
{
    Scene scene;
    // A change of plus or minus 1 times any t below 1 truncates to 0, so each channel keeps its
    // source value through step 49.
    for (int step = 0; step < 50; ++step) {
        const double t = step / 50.0;
        QCOMPARE(scene.tween.blendColor(QColor(10, 9, 10), QColor(9, 10, 9), t),
                 QColor(10, 9, 10));
    }
}

void TestQtTween::drawnColourIsBlendedAndOpaque()
{
    const QVector<QPoint> triangle{{10, 10}, {110, 30}, {40, 100}};
    Scene scene;
    setFigure(&scene.from, triangle, QColor(200, 100, 0, 128));
    setFigure(&scene.to, triangle, QColor(0, 100, 255, 0));
    // This is the same blend as the "opposite channels" row, drawn over an unchanged triangle.
    QCOMPARE(scene.step(25), drawn(triangle, QColor(100, 100, 127)));
    // The test expects the pixel at vertex (10, 10) to carry the blended colour with full alpha,
    // though the inputs had alphas 128 and 0.
    QCOMPARE(scene.image.pixelColor(10, 10), QColor(100, 100, 127));
}

void TestQtTween::stepZeroIsSource()
{
    const QVector<QPoint> source{{20, 20}, {100, 20}, {110, 80}, {60, 110}, {10, 70}};
    Scene scene;
    setFigure(&scene.from, source, QColor(12, 34, 56));
    setFigure(&scene.to, {{30, 30}, {60, 10}, {90, 30}, {110, 60},
                          {90, 90}, {60, 110}, {30, 90}, {10, 60}}, QColor(200, 0, 0));

    // Stretched over the target's eight vertices, so with the eight-vertex chords.
    const QVector<QPoint> stretched{source[0], source[0], source[1], source[1],
                                    source[2], source[3], source[3], source[4]};
    // The step-0 check only means something if the eight-vertex and five-vertex outlines differ in
    // pixels.
    QVERIFY(drawn(stretched, QColor(12, 34, 56)) != drawn(source, QColor(12, 34, 56)));
    // At step 0 the drawing is the source's points in the stretched order, not the five-vertex
    // source.
    QCOMPARE(scene.step(0), drawn(stretched, QColor(12, 34, 56)));
}

void TestQtTween::stretch_data()
{
    QTest::addColumn<QVector<QPoint>>("source");
    QTest::addColumn<QVector<QPoint>>("target");
    QTest::addColumn<QVector<QPoint>>("expected");  // at step 25

    // Source slots 0, 0, 1, 1, 2, 3, 3, 4.
    QTest::newRow("5 to 8")
        << QVector<QPoint>{{20, 20}, {100, 20}, {110, 80}, {60, 110}, {10, 70}}
        << QVector<QPoint>{{30, 30}, {60, 10}, {90, 30}, {110, 60},
                           {90, 90}, {60, 110}, {30, 90}, {10, 60}}
        << QVector<QPoint>{{25, 25}, {40, 15}, {95, 25}, {105, 40},
                           {100, 85}, {60, 110}, {45, 100}, {10, 65}};
    // Target slots 0, 0, 1, 2, 2, 3, 4, 4, 5.
    QTest::newRow("9 to 6")
        << QVector<QPoint>{{60, 10}, {96, 20}, {110, 54}, {100, 90}, {70, 110},
                           {36, 104}, {10, 80}, {10, 40}, {30, 16}}
        << QVector<QPoint>{{60, 30}, {90, 50}, {80, 90}, {40, 90}, {30, 50}, {50, 40}}
        << QVector<QPoint>{{60, 20}, {78, 25}, {100, 52}, {90, 90}, {75, 100},
                           {38, 97}, {20, 65}, {20, 45}, {40, 28}};
}

void TestQtTween::stretch()
{
    QFETCH(QVector<QPoint>, source);
    QFETCH(QVector<QPoint>, target);
    QFETCH(QVector<QPoint>, expected);

    // The listed slots equal i * 5 / 8 and i * 6 / 9, truncated, for vertex i of the longer list.
    // In the 5 to 8 row, vertex 1 pairs source (20, 20) with target (60, 10), and half way gives
    // (40, 15). In the 9 to 6 row, vertex 1 pairs (96, 20) with (60, 30), giving (78, 25).
    Scene scene;
    setFigure(&scene.from, source, QColor(0, 200, 100));
    setFigure(&scene.to, target, QColor(0, 200, 100));
    QCOMPARE(scene.step(25), drawn(expected, QColor(0, 200, 100)));
}

void TestQtTween::setFigures()
{
    const QVector<QPoint> first{{10, 10}, {110, 30}, {40, 100}};
    const QVector<QPoint> second{{100, 60}, {72, 98}, {27, 83}, {27, 36}, {72, 21}};
    Scene scene;
    setFigure(&scene.from, first, QColor(200, 0, 100));
    setFigure(&scene.to, second, QColor(0, 200, 100));
    const QImage target = drawn(second, QColor(0, 200, 100));
    // Half way from the triangle must differ from the target, or the check after setFigures would
    // prove nothing.
    QVERIFY(scene.step(25) != target);

    // The next step blends the new pair.
    scene.tween.setFigures(&scene.to, &scene.to);
    // With the same figure at both ends, step 25 reproduces that figure exactly.
    QCOMPARE(scene.step(25), target);
}

void TestQtTween::degeneratePairs_data()
{
    QTest::addColumn<QVector<QPoint>>("source");
    QTest::addColumn<QVector<QPoint>>("target");
    QTest::addColumn<bool>("sameObject");  // the source figure serves as target too
    QTest::addColumn<int>("step");
    QTest::addColumn<QImage>("expected");

    // The source is drawn in (200, 0, 100), the target in (0, 200, 100). A
    // figure with vertices stands still; the colour still blends.
    const QVector<QPoint> star{{100, 60}, {72, 98}, {27, 83}, {27, 36}, {72, 21}};
    // An empty vertex list leaves the other figure's outline drawn, still blended in colour. Two
    // empty lists leave the image black.
    const QVector<QPoint> none;
    const QColor source(200, 0, 100);
    QTest::newRow("same figure, step 0") << star << star << true << 0 << drawn(star, source);
    QTest::newRow("same figure, step 25") << star << star << true << 25 << drawn(star, source);
    QTest::newRow("same figure, step 49") << star << star << true << 49 << drawn(star, source);
    QTest::newRow("equal figures, step 25")
        << star << star << false << 25 << drawn(star, QColor(100, 100, 100));
    QTest::newRow("source empty, step 0") << none << star << false << 0 << drawn(star, source);
    QTest::newRow("source empty, step 25")
        << none << star << false << 25 << drawn(star, QColor(100, 100, 100));
    QTest::newRow("target empty, step 0") << star << none << false << 0 << drawn(star, source);
    // At 0.98, 200 + trunc(-196) = 4 and 0 + trunc(196) = 196.
    QTest::newRow("target empty, step 49")
        << star << none << false << 49 << drawn(star, QColor(4, 196, 100));
    QTest::newRow("both empty, step 0") << none << none << false << 0 << blackImage();
    QTest::newRow("both empty, step 25") << none << none << false << 25 << blackImage();
    QTest::newRow("both empty, step 49") << none << none << false << 49 << blackImage();
}

void TestQtTween::degeneratePairs()
{
    QFETCH(QVector<QPoint>, source);
    QFETCH(QVector<QPoint>, target);
    QFETCH(bool, sameObject);
    QFETCH(int, step);
    QFETCH(QImage, expected);

    Scene scene;
    setFigure(&scene.from, source, QColor(200, 0, 100));
    setFigure(&scene.to, target, QColor(0, 200, 100));
    // With both ends pointing at the source figure, colour and vertices are equal on each side, so
    // every step draws the source unchanged.
    if (sameObject)
        scene.tween.setFigures(&scene.from, &scene.from);
    QCOMPARE(scene.step(step), expected);
}

QTEST_MAIN(TestQtTween)
#include "tst_qttween.moc"
