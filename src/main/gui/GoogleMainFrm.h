#pragma once
#include <QMainWindow>

// The program's main window.
class TGoogleMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TGoogleMainFrm(QWidget *parent = nullptr);
};
