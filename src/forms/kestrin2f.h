#ifndef KESTRIN2F_H
#define KESTRIN2F_H

#include "widgets/qttrell.h"

class QByteArray;

// The preview: the animation placed inside a window of the screen-saver
// host, closing when that window goes or a settings flag asks for it.
class Kestrin2F : public QtTrell
{
    Q_OBJECT

public:
    Kestrin2F(const int &hwnd, QWidget *parent);

protected:
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

private slots:
    // The settings poll; distinct from QtWidget's frame slot of the same name.
    void slotTimer();
};

#endif // KESTRIN2F_H
