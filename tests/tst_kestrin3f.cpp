// The about dialog: its credit lines and their fonts, the widget tree, the
// DPI-bound fixed size, the OK button, and how the dialog ends.
#include "forms/kestrin3f.h"
#include "widgets/qttrell.h"

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {

// Compared as a string with each label's style sheet, so its exact spacing counts.
const char kWhiteText[] = "QLabel { color : white; }";

// The dialog asks the screen through its widgets; computed here from the
// platform itself so that the test holds at any DPI.
int screenDpiX()
{
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchX());
}

int screenDpiY()
{
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
}

QString settingsPath()
{
    // init and cleanup remove this file; ending checks that the dialog neither creates nor
    // rewrites it.
    return QCoreApplication::applicationDirPath() + "/Kestrin.ini";
}

QtTrell *animationOf(Kestrin3F &dialog)
{
    // The first QtTrell among the dialog's descendants, or null; widgetTree checks that there is
    // exactly one.
    return dialog.findChild<QtTrell *>();
}

QGridLayout *labelGridOf(Kestrin3F &dialog)
{
    QtTrell *animation = animationOf(dialog);
    // The labels' grid is the animation widget's own layout; null when either is missing or the
    // layout is no grid, so callers QVERIFY it.
    return animation ? qobject_cast<QGridLayout *>(animation->layout()) : nullptr;
}

QPushButton *okButtonOf(Kestrin3F &dialog)
{
    QDialogButtonBox *box = dialog.findChild<QDialogButtonBox *>();
    // Null if the dialog has no button box or the box has no standard Ok button.
    return box ? box->button(QDialogButtonBox::Ok) : nullptr;
}

} // namespace

class TestKestrin3F : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void labels_data();
    void labels();
    void firstLineIsTheApplicationNameAtConstruction();
    void widgetTree();
    void fixedSizeFollowsDpi();
    void okButtonHasIcon();
    void ending_data();
    void ending();
};

void TestKestrin3F::initTestCase()
{
    // Set before any dialog is built, because the first line takes the application name at
    // construction; cleanup restores it after each test.
    QCoreApplication::setApplicationName("Kestrin Qt");
    // A zero DPI would make every expected size and pixel size zero and the checks empty.
    QVERIFY(screenDpiX() > 0);
    QVERIFY(screenDpiY() > 0);
}

void TestKestrin3F::init()
{
    QFile::remove(settingsPath());
}

void TestKestrin3F::cleanup()
{
    QFile::remove(settingsPath());
    QCoreApplication::setApplicationName("Kestrin Qt");
}

void TestKestrin3F::labels_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");   // empty: the application's default
    QTest::addColumn<int>("divisor");      // pixel size = dpiY / divisor
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("centredText"); // alignment AlignHCenter alone

    QTest::newRow("application name") << 0 << "Kestrin Qt" << "Times new roman" << 4 << true << false;
    QTest::newRow("author") << 1 << "The Kestrin Qt authors" << "Times new roman" << 5 << false << false;
    QTest::newRow("profession") << 2 << "Software developers" << QString() << 7 << false << false;
    QTest::newRow("research field") << 3 << "Computer graphics\nand animation" << QString() << 7 << false << true;
    QTest::newRow("contact") << 4 << "kestrin@example.org" << QString() << 7 << false << false;
}

void TestKestrin3F::labels()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, divisor);
    QFETCH(bool, bold);
    QFETCH(bool, centredText);

    Kestrin3F dialog(nullptr);
    // The dialog's DPI must equal the screen's, so sizes computed here from the screen match the
    // ones it uses.
    QCOMPARE(dialog.logicalDpiY(), screenDpiY());

    QGridLayout *grid = labelGridOf(dialog);
    QVERIFY(grid);
    // Five rows in one column, with row 0 as the top line.
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->columnCount(), 1);
    QLayoutItem *item = grid->itemAtPosition(row, 0);
    QVERIFY(item);
    QLabel *label = qobject_cast<QLabel *>(item->widget());
    QVERIFY(label);

    QCOMPARE(label->text(), text);
    // Each cell is centred horizontally in the grid, even when the label's own text is not.
    QCOMPARE(item->alignment(), Qt::Alignment(Qt::AlignHCenter));
    const Qt::Alignment expectedAlignment = centredText ? Qt::Alignment(Qt::AlignHCenter)
                                                        : QLabel().alignment();
    QCOMPARE(label->alignment(), expectedAlignment);

    const QFont font = label->font();
    // A default QFont stands for the application font: the family falls back to it when the row
    // gives none, and weight and italic must match it unless the row is bold.
    const QFont defaultFont;
    QCOMPARE(font.pixelSize(), screenDpiY() / divisor);
    QCOMPARE(font.family(), family.isEmpty() ? defaultFont.family() : family);
    QCOMPARE(font.weight(), bold ? int(QFont::Bold) : defaultFont.weight());
    QCOMPARE(font.italic(), defaultFont.italic());

    QCOMPARE(label->styleSheet(), QString(kWhiteText));
    QVERIFY(!label->autoFillBackground());
}

void TestKestrin3F::firstLineIsTheApplicationNameAtConstruction()
{
    // The name is changed only around construction, so the label's text shows that it was read
    // then.
    QCoreApplication::setApplicationName("Another saver");
    Kestrin3F dialog(nullptr);
    QCoreApplication::setApplicationName("Kestrin Qt");

    QGridLayout *grid = labelGridOf(dialog);
    QVERIFY(grid);
    QLayoutItem *item = grid->itemAtPosition(0, 0);
    QVERIFY(item);
    QLabel *first = qobject_cast<QLabel *>(item->widget());
    QVERIFY(first);
    QCOMPARE(first->text(), QString("Another saver"));
}

void TestKestrin3F::widgetTree()
{
    Kestrin3F dialog(nullptr);
    QtTrell *animation = animationOf(dialog);
    QVERIFY(animation);

    // The animation's direct parent is the group box, which is itself a direct child of the
    // dialog.
    QGroupBox *groupBox = qobject_cast<QGroupBox *>(animation->parent());
    QVERIFY(groupBox);
    QCOMPARE(groupBox->parent(), &dialog);
    QVERIFY(groupBox->title().isEmpty());
    QCOMPARE(groupBox->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(groupBox->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(dialog.findChildren<QtTrell *>().size(), 1);

    // All five lines stand on the animation, and nothing else of the dialog is a label.
    const QList<QLabel *> labels = animation->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(labels.size(), 5);
    // The same count over the whole dialog, so no other QLabel exists anywhere under it.
    QCOMPARE(dialog.findChildren<QLabel *>().size(), 5);
    QGridLayout *grid = labelGridOf(dialog);
    QVERIFY(grid);
    for (QLabel *label : labels)
        QVERIFY(grid->indexOf(label) >= 0);

    QVERIFY(dialog.windowTitle().isEmpty());
    QVERIFY(!dialog.isModal());
}

void TestKestrin3F::fixedSizeFollowsDpi()
{
    Kestrin3F dialog(nullptr);
    // Four logical inches wide and three tall: at 96 DPI in both directions, 384 by 288.
    const QSize expected(screenDpiX() * 4, screenDpiY() * 3);
    QCOMPARE(dialog.minimumSize(), expected);
    QCOMPARE(dialog.maximumSize(), expected);

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), expected);
    // Doubling the requested size changes nothing, because minimum and maximum are both fixed at
    // the expected size.
    dialog.resize(expected * 2);
    QCOMPARE(dialog.size(), expected);
}

void TestKestrin3F::okButtonHasIcon()
{
    Kestrin3F dialog(nullptr);
    QDialogButtonBox *box = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(box);
    QCOMPARE(box->parent(), &dialog);
    // A single button, and it must be the standard Ok.
    QCOMPARE(box->buttons().size(), 1);
    QPushButton *ok = okButtonOf(dialog);
    QVERIFY(ok);
    QVERIFY(!ok->icon().isNull());
}

void TestKestrin3F::ending_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("settingsPresent");
    QTest::addColumn<int>("result");

    // Return and Enter must accept like a click on Ok, and Escape must reject; the paths are tried
    // with and without a settings file.
    QTest::newRow("OK clicked, no settings file") << "click" << false << int(QDialog::Accepted);
    QTest::newRow("OK clicked, settings file") << "click" << true << int(QDialog::Accepted);
    QTest::newRow("Return") << "return" << true << int(QDialog::Accepted);
    QTest::newRow("Enter") << "enter" << false << int(QDialog::Accepted);
    QTest::newRow("Escape") << "escape" << true << int(QDialog::Rejected);
}

void TestKestrin3F::ending()
{
    QFETCH(QString, how);
    QFETCH(bool, settingsPresent);
    QFETCH(int, result);

    // A file the dialog could touch; its content and time stamp must come through unchanged.
    const QByteArray content = "[General]\n1F=false\n2F=true\n";
    const QDateTime past = QDateTime::currentDateTime().addDays(-3);
    if (settingsPresent) {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
        file.close();
        // An old time stamp shows any rewrite, however quick.
        QVERIFY(file.open(QIODevice::Append));
        // Reopened in Append mode because setFileTime needs an open file, and Append keeps the
        // content just written.
        QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
        file.close();
    }
    // For an absent file lastModified is invalid; it is compared only when the file exists.
    const QDateTime mtimeBefore = QFileInfo(settingsPath()).lastModified();

    Kestrin3F dialog(nullptr);
    // Attached before show, so the single finished emission and its result code are recorded.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPushButton *ok = okButtonOf(dialog);
    QVERIFY(ok);

    if (how == "click")
        QTest::mouseClick(ok, Qt::LeftButton);
    else if (how == "return")
        QTest::keyClick(&dialog, Qt::Key_Return);
    else if (how == "enter")
        QTest::keyClick(&dialog, Qt::Key_Enter);
    else
        QTest::keyClick(&dialog, Qt::Key_Escape);

    // Exactly one finished signal, whichever way the dialog ends.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), result);
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());

    // The file is neither created when absent nor removed when present.
    QCOMPARE(QFile::exists(settingsPath()), settingsPresent);
    if (settingsPresent) {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        // The time stamp is still three days old, so not even a rewrite of identical bytes took
        // place.
        QCOMPARE(QFileInfo(settingsPath()).lastModified(), mtimeBefore);
    }
}

QTEST_MAIN(TestKestrin3F)
#include "tst_kestrin3f.moc"
