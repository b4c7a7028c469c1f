#pragma once
// Qt's labels have no click event; the windows' links, drawer items and
// band panels need one.
#include <QLabel>

class TClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TClickLabel(const QString &text, QWidget *parent = nullptr);
Q_SIGNALS:
    // A left button released over the label.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
