// The colour button: its signal, its style sheet, the colour it reads back
// from the palette, and the colour dialog behind a click.
#include "widgets/qtbuttoncolor.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QMetaMethod>
#include <QPointer>
#include <QTimer>
#include <QtTest>

// The constructor emits colorChanged before anybody can connect to the new
// object, so no QSignalSpy can see it. Qt's signal-spy hook sees every
// emission of every object, connected or not; Qt Test's own signal dumper
// (-vs) uses it. The set is declared here as Qt Test does, to stay clear of
// Qt's private headers.
static_assert(QT_VERSION >= QT_VERSION_CHECK(5, 14, 0) && QT_VERSION < QT_VERSION_CHECK(6, 0, 0),
              "qt_register_signal_spy_callbacks is Qt-internal: it takes a pointer since 5.14 "
              "and the set below must match Qt's own layout; recheck both before building "
              "against another Qt");
struct QSignalSpyCallbackSet
{
    typedef void (*BeginCallback)(QObject *caller, int signal_or_method_index, void **argv);
    typedef void (*EndCallback)(QObject *caller, int signal_or_method_index);
    BeginCallback signal_begin_callback, slot_begin_callback;
    EndCallback signal_end_callback, slot_end_callback;
};
void Q_CORE_EXPORT qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callback_set);

namespace {

struct Emission
{
    QColor color;
    QString styleSheet;   // the button's style sheet at the moment of emission
};

QVector<Emission> hookedEmissions;

// The hook reports signal indexes, which count signals only.
int colorChangedSignalIndex()
{
    const QMetaObject &base = QPushButton::staticMetaObject;
    int signalsBefore = 0;
    for (int i = 0; i < base.methodCount(); ++i) {
        if (base.method(i).methodType() == QMetaMethod::Signal)
            ++signalsBefore;
    }
    return signalsBefore;   // the class's first method is its signal
}

void onSignal(QObject *caller, int signalIndex, void **argv)
{
    static const int colorChanged = colorChangedSignalIndex();
    if (caller->metaObject() != &QtButtonColor::staticMetaObject || signalIndex != colorChanged)
        return;
    hookedEmissions.append({*static_cast<const QColor *>(argv[1]),
                            static_cast<QWidget *>(caller)->styleSheet()});
}

class SignalHook
{
public:
    SignalHook()
    {
        hookedEmissions.clear();
        qt_register_signal_spy_callbacks(&m_set);
    }
    ~SignalHook() { qt_register_signal_spy_callbacks(nullptr); }

private:
    QSignalSpyCallbackSet m_set = {onSignal, nullptr, nullptr, nullptr};
};

QString styleFor(const char *hex)
{
    return QString("background-color: ") + hex;
}

} // namespace

class TestQtButtonColor : public QObject
{
    Q_OBJECT

private slots:
    void constructionEmitsOnce();
    void setColorEmitsAndSetsStyleSheet_data();
    void setColorEmitsAndSetsStyleSheet();
    void metaObject();
    void cursorAndLook();
    void colorReadsThePalette();
    void dialog_data();
    void dialog();
};

void TestQtButtonColor::constructionEmitsOnce()
{
    const QColor initial = QColor::fromHsv(200, 100, 50, 77);
    const QColor next(1, 2, 3);
    {
        SignalHook hook;
        QtButtonColor button(initial, nullptr);
        QCOMPARE(hookedEmissions.size(), 1);
        QSignalSpy spy(&button, &QtButtonColor::colorChanged);
        button.setColor(next);
        // The hook sees this one too, as does an ordinary spy.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(hookedEmissions.size(), 2);
    }
    QCOMPARE(hookedEmissions[0].color, initial);
    QCOMPARE(hookedEmissions[0].color.spec(), QColor::Hsv);
    QCOMPARE(hookedEmissions[0].color.alpha(), 77);
    QCOMPARE(hookedEmissions[0].styleSheet, styleFor(initial.name().toLatin1()));
    QCOMPARE(hookedEmissions[1].color, next);
    QCOMPARE(hookedEmissions[1].styleSheet, styleFor("#010203"));
}

void TestQtButtonColor::setColorEmitsAndSetsStyleSheet_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("styleSheet");

    QTest::newRow("opaque") << QColor(255, 0, 0) << styleFor("#ff0000");
    QTest::newRow("translucent") << QColor(10, 20, 30, 40) << styleFor("#0a141e");
    QTest::newRow("transparent") << QColor(171, 205, 239, 0) << styleFor("#abcdef");
    QTest::newRow("hsv colour") << QColor::fromHsv(120, 255, 128) << styleFor("#008000");
    QTest::newRow("cmyk colour") << QColor::fromCmyk(0, 255, 255, 0, 128) << styleFor("#ff0000");
    QTest::newRow("invalid") << QColor() << styleFor("#000000");
    QTest::newRow("white, as built") << QColor(Qt::white) << styleFor("#ffffff");
}

void TestQtButtonColor::setColorEmitsAndSetsStyleSheet()
{
    QFETCH(QColor, color);
    QFETCH(QString, styleSheet);

    QtButtonColor button(Qt::white, nullptr);
    QSignalSpy spy(&button, &QtButtonColor::colorChanged);
    QVERIFY(spy.isValid());

    // The same colour twice: no comparison with what is shown.
    for (int call = 1; call <= 2; ++call) {
        button.setColor(color);
        QCOMPARE(spy.count(), call);
        const QColor emitted = spy.last().first().value<QColor>();
        QCOMPARE(emitted, color);
        QCOMPARE(emitted.spec(), color.spec());
        QCOMPARE(emitted.alpha(), color.alpha());
        QCOMPARE(emitted.isValid(), color.isValid());
        QCOMPARE(button.styleSheet(), styleSheet);
    }
}

void TestQtButtonColor::metaObject()
{
    const QMetaObject &mo = QtButtonColor::staticMetaObject;
    QCOMPARE(mo.className(), "QtButtonColor");
    QCOMPARE(mo.superClass(), &QPushButton::staticMetaObject);
    QCOMPARE(mo.methodCount() - mo.methodOffset(), 2);
    QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 0);

    const QMetaMethod signal = mo.method(mo.methodOffset());
    QCOMPARE(signal.methodSignature(), QByteArray("colorChanged(QColor)"));
    QCOMPARE(signal.methodType(), QMetaMethod::Signal);
    QCOMPARE(signal.access(), QMetaMethod::Public);
    QCOMPARE(signal.returnType(), int(QMetaType::Void));
    QCOMPARE(signal.parameterTypes(), QList<QByteArray>() << "QColor");
    QCOMPARE(signal.parameterNames(), QList<QByteArray>() << "_cColor");

    const QMetaMethod slot = mo.method(mo.methodOffset() + 1);
    QCOMPARE(slot.methodSignature(), QByteArray("slotClicked()"));
    QCOMPARE(slot.methodType(), QMetaMethod::Slot);
    QCOMPARE(slot.access(), QMetaMethod::Private);
    QCOMPARE(slot.parameterCount(), 0);
}

void TestQtButtonColor::cursorAndLook()
{
    QtButtonColor button(Qt::blue, nullptr);
    QVERIFY(button.testAttribute(Qt::WA_SetCursor));
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(button.text().isEmpty());
    QVERIFY(button.icon().isNull());
}

void TestQtButtonColor::colorReadsThePalette()
{
    QtButtonColor button(QColor(10, 20, 30, 40), nullptr);
    // Until Qt applies the style sheet, the palette still has its own colour.
    QVERIFY(!button.testAttribute(Qt::WA_WState_Polished));
    QCOMPARE(button.color(), QPushButton().palette().color(QPalette::Current, QPalette::Window));

    button.ensurePolished();
    QCOMPARE(button.color(), QColor(10, 20, 30));

    // Once polished, a new style sheet is applied at once; opaque, as the text has no alpha.
    button.setColor(QColor::fromHsv(0, 255, 255, 128));
    QCOMPARE(button.color(), QColor(255, 0, 0));
    QCOMPARE(button.color().alpha(), 255);

    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(button.color(), QColor(255, 0, 0));
}

void TestQtButtonColor::dialog_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QColor>("choice");   // invalid: keep the colour it opened with

    QTest::newRow("cancelled") << true << false << QColor(12, 34, 56);
    QTest::newRow("cancelled, no parent") << false << false << QColor(12, 34, 56);
    QTest::newRow("new colour") << true << true << QColor(12, 34, 56);
    QTest::newRow("new colour, no parent") << false << true << QColor(200, 0, 100);
    QTest::newRow("accepted as opened") << true << true << QColor();
}

void TestQtButtonColor::dialog()
{
    QFETCH(bool, withParent);
    QFETCH(bool, accept);
    QFETCH(QColor, choice);

    QWidget parent;
    QtButtonColor button(QColor(100, 150, 200, 60), withParent ? &parent : nullptr);
    QWidget *window = withParent ? &parent : static_cast<QWidget *>(&button);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QColor shown = button.color();
    QCOMPARE(shown, QColor(100, 150, 200));
    const QString styleBefore = button.styleSheet();

    // The click runs the modal dialog to its end; answer it from a timer.
    const int maxTicks = 500;  // 5 s for the colour dialog to become the modal widget
    bool seen = false;
    bool gaveUp = false;
    QWidget *dialogParent = nullptr;
    QColor openedWith;
    int ticks = 0;
    QTimer answer;
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        QColorDialog *dialog = qobject_cast<QColorDialog *>(modal);
        if (!dialog) {
            if (++ticks < maxTicks)
                return;
            // Never leave the test stuck in a modal loop it cannot answer:
            // end every dialog and modal window on each tick from now on.
            gaveUp = true;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (QDialog *other = qobject_cast<QDialog *>(widget))
                    other->reject();
            }
            if (modal)
                modal->close();
            return;
        }
        seen = true;
        dialogParent = dialog->parentWidget();
        openedWith = dialog->currentColor();
        if (accept) {
            if (choice.isValid())
                dialog->setCurrentColor(choice);
            dialog->accept();
        } else {
            dialog->reject();
        }
        answer.stop();
    });
    answer.start();

    QSignalSpy spy(&button, &QtButtonColor::colorChanged);
    QTest::mouseClick(&button, Qt::LeftButton);
    answer.stop();

    QVERIFY2(!gaveUp, "no colour dialog became the active modal widget");
    QVERIFY(seen);
    QCOMPARE(dialogParent, withParent ? &parent : nullptr);
    QCOMPARE(openedWith, shown);

    if (!accept) {
        QCOMPARE(spy.count(), 0);
        QCOMPARE(button.styleSheet(), styleBefore);
        QCOMPARE(button.color(), shown);
        return;
    }
    const QColor expected = choice.isValid() ? choice : shown;
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().value<QColor>(), expected);
    QCOMPARE(button.styleSheet(), styleFor(expected.name().toLatin1()));
    QCOMPARE(button.color(), expected);
}

QTEST_MAIN(TestQtButtonColor)
#include "tst_qtbuttoncolor.moc"
