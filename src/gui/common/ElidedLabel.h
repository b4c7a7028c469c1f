#pragma once
// A one-line label that takes the width it is given and asks for no more: a text too
// long for it is cut with "…" at its end, so a long message never widens its window.
// Whoever sets a text that may be cut gives the whole of it as the tooltip.
#include <QLabel>

class TElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
