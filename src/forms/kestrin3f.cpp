/*
 * Builds the about dialog: a group box holds a QtTrell, whose own grid lays five white credit
 * labels over the animation, with an OK button below. OK calls the animation's openSettings()
 * first, then accept(). Font and window sizes come from the logical DPI, so they keep their
 * physical size across screens.
 */
#include "kestrin3f.h"

#include "widgets/qttrell.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSizePolicy>
#include <QStyle>

namespace {

const char kWhiteText[] = "QLabel { color : white; }";

QLabel *creditLabel(const QString &text, QWidget *parent, const QFont &font)
{
    QLabel *label = new QLabel(text, parent, Qt::WindowFlags());
    label->setFont(font);
    label->setStyleSheet(kWhiteText);
    return label;
}

} // namespace

Kestrin3F::Kestrin3F(QWidget *parent)
    : QDialog(parent, Qt::WindowFlags())
{
    QGroupBox *groupBox = new QGroupBox(this);
    groupBox->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));

    // The labels below are children of the animation and laid out by a grid on it, so they sit on
    // top of its frames.
    m_animation = new QtTrell(groupBox);

    QFont titleFont;
    titleFont.setWeight(QFont::Bold);
    titleFont.setFamily("Times new roman");
    titleFont.setPixelSize(m_animation->logicalDpiY() / 4);
    QLabel *name = creditLabel(QCoreApplication::applicationName(), m_animation, titleFont);

    QFont authorFont;
    authorFont.setFamily("Times new roman");
    authorFont.setPixelSize(m_animation->logicalDpiY() / 5);
    QLabel *author = creditLabel("The Kestrin Qt authors", m_animation, authorFont);

    QFont textFont;
    textFont.setPixelSize(logicalDpiY() / 7);
    QLabel *profession = creditLabel("Software developers", m_animation, textFont);

    // Its two lines are centred on each other; no vertical alignment.
    QLabel *field = new QLabel("Computer graphics\nand animation", m_animation, Qt::WindowFlags());
    field->setAlignment(Qt::AlignHCenter);
    field->setFont(textFont);
    field->setStyleSheet(kWhiteText);

    QLabel *contact = creditLabel("kestrin@example.org", m_animation, textFont);

    QGridLayout *labelGrid = new QGridLayout(m_animation);
    labelGrid->addWidget(name, 0, 0, Qt::AlignHCenter);
    labelGrid->addWidget(author, 1, 0, Qt::AlignHCenter);
    labelGrid->addWidget(profession, 2, 0, Qt::AlignHCenter);
    labelGrid->addWidget(field, 3, 0, Qt::AlignHCenter);
    labelGrid->addWidget(contact, 4, 0, Qt::AlignHCenter);

    QGridLayout *groupGrid = new QGridLayout(groupBox);
    groupGrid->addWidget(m_animation);

    QDialogButtonBox *buttonBox = new QDialogButtonBox(this);
    buttonBox->addButton(QDialogButtonBox::Ok);
    QPushButton *ok = buttonBox->button(QDialogButtonBox::Ok);
    // Shown whatever the style says about icons on dialog buttons.
    ok->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(ok, SIGNAL(clicked()), this, SLOT(slotOk()));

    QGridLayout *dialogGrid = new QGridLayout(this);
    dialogGrid->addWidget(groupBox);
    dialogGrid->addWidget(buttonBox);

    adjustSize();
    // The fixed size overrides the size that adjustSize() chose: 4 by 3 logical inches, which is
    // 384 by 288 px at 96 dpi.
    setFixedWidth(logicalDpiX() * 4);
    setFixedHeight(logicalDpiY() * 3);
}

void Kestrin3F::slotOk()
{
    // openSettings() returns without building a QSettings when the path is unusable; the dialog is
    // accepted either way.
    m_animation->openSettings();
    accept();
}
