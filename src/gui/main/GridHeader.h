#pragma once
#include <QHeaderView>

// The grid's column header: green and yellow-green sections with azure bold text.
class TGridHeader : public QHeaderView
{
public:
    explicit TGridHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    { }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};
