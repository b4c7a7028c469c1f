#pragma once
// The help page that ships with the program, in the interface language.
#include <QWidget>

class QTextBrowser;

class THelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *parent = nullptr);

    // The page in the resources for a language ("zh" or "en").
    static QString PageFor(const QString &language);
    QTextBrowser *Browser() const { return FBrowser; }

protected:
    void keyPressEvent(QKeyEvent *event) override; // Esc closes the window

private:
    QTextBrowser *FBrowser = nullptr;
};

// Shows the help window of owner, making it the first time.
THelpWindow *ShowHelp(QWidget *owner);
