#pragma once
#include <QCheckBox>

// A check box drawn as an on/off switch.
class TSwitch : public QCheckBox
{
    Q_OBJECT
public:
    explicit TSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(44, 24); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};
