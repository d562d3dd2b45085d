#ifndef KESTRIN1F_H
#define KESTRIN1F_H

#include "widgets/qttrell.h"

#include <QtGlobal>

class QKeyEvent;
class QMouseEvent;

// The full-screen saver: hides the cursor, tells the system a screen saver
// runs while it lives, and closes at the first sign of the user.
class Kestrin1F : public QtTrell
{
    Q_OBJECT

public:
    explicit Kestrin1F(QWidget *parent);
    ~Kestrin1F() override;

    // Mouse moves seen by any Kestrin1F of the process; wraps after 255.
    static quint8 mouseMoveCount;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // KESTRIN1F_H
