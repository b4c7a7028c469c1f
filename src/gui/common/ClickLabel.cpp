#include "gui/common/ClickLabel.h"

#include <QMouseEvent>

TClickLabel::TClickLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{ }

void TClickLabel::mousePressEvent(QMouseEvent *event)
{
    // Taken here so that the press does not reach the background behind the label.
    event->accept();
}

void TClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}
