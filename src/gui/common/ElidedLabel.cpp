/*
 * A one-line label that draws its text cut with "…" at the right to fit its contents rectangle,
 * and asks for only a few characters' width as its minimum.
 */
#include "gui/common/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

TElidedLabel::TElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize TElidedLabel::minimumSizeHint() const
{
    // A few characters, enough to show that something is there and to hover over it.
    const int few = fontMetrics().averageCharWidth() * 6;
    // The minimum is six average characters, or the whole text's width when that is less, so a
    // short text never asks for more room than it fills.
    return {std::min(few, QLabel::sizeHint().width()), QLabel::minimumSizeHint().height()};
}

void TElidedLabel::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    QString line = text();
    // Line breaks become blanks so a multi-line text is still drawn and cut as one line.
    line.replace(u'\n', u' ');
    const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, area.width());
    // visualAlignment mirrors left and right for a right-to-left layout.
    style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shown, foregroundRole());
}
