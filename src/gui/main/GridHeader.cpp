/*
 * Paints each header section itself: the fill alternates between two colours on even and odd
 * logical indexes, and the model's header text is trimmed and drawn bold at 15 pixels, centred on
 * one line.
 */
#include "gui/main/GridHeader.h"

#include <QPainter>

#include "util/PubString.h"

void TGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    painter->fillRect(rect, logicalIndex % 2 == 0 ? QColor(0x00, 0x80, 0x00) : QColor(0x9A, 0xCD, 0x32));
    QFont font = painter->font();
    font.setBold(true);
    font.setPixelSize(15);
    painter->setFont(font);
    painter->setPen(QColor(0xF0, 0xFF, 0xFF));
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, PubString::Trim(text));
    painter->restore();
}
