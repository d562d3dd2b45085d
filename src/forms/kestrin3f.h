#ifndef KESTRIN3F_H
#define KESTRIN3F_H

#include <QDialog>

class QtTrell;

// The about dialog that stands in for configuration: the animation behind
// five credit lines, and an OK button.
class Kestrin3F : public QDialog
{
    Q_OBJECT

public:
    explicit Kestrin3F(QWidget *parent);

private slots:
    void slotOk();

private:
    QtTrell *m_animation;   // Qt child of the group box
};

#endif // KESTRIN3F_H
