/*
 * Paints a check box as a rounded track with a white knob that slides to the right when checked.
 */
#include "gui/common/Switch.h"

#include <QPainter>

TSwitch::TSwitch(QWidget *parent)
    : QCheckBox(parent)
{
    // Fixed at 44 by 24 so the drawing below always has the size it assumes.
    setFixedSize(TSwitch::sizeHint()); // no virtual dispatch in a constructor anyway
    setCursor(Qt::PointingHandCursor);
}

void TSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(0x2E, 0x9E, 0x48) : QColor(0xC8, 0xC8, 0xC8));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = height() - 4;
    // The knob's diameter is height − 4, here 20; checked, it sits at x = 44 − 20 − 2 = 22,
    // unchecked at 2.
    const qreal x = isChecked() ? width() - d - 2 : 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, 2, d, d));
}
