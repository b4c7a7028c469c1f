/*
 * Implements TMessagePresenter for tests. Each ShowMessage and AskYesNoCancel call is appended to
 * FShown in call order, and each question takes the next queued answer, first in, first out.
 */
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "util/Pub.h"

// Records what would have been shown and answers questions from a queue
// (mrCancel, or the chosen default, once the queue is empty): no test waits for a click.
class TScriptedPresenter : public TMessagePresenter
{
public:
    enum class Kind
    {
        Message,
        Question
    };
    struct Entry
    {
        Kind kind;
        QString text;
    };

    explicit TScriptedPresenter(QList<int> answers = {}, int defaultAnswer = mrCancel)
        : FAnswers(std::move(answers))
        , FDefaultAnswer(defaultAnswer)
    { }

    void QueueAnswer(int answer) { FAnswers.append(answer); }
    void SetDefaultAnswer(int answer) { FDefaultAnswer = answer; }
    int PendingAnswers() const { return int(FAnswers.size()); }

    const QList<Entry> &Shown() const { return FShown; }
    QStringList Messages() const { return texts(Kind::Message); }
    QStringList Questions() const { return texts(Kind::Question); }
    // Clears the record only; queued answers stay.
    void ClearShown() { FShown.clear(); }

    void ShowMessage(const QString &msg) override { FShown.append({Kind::Message, msg}); }
    int AskYesNoCancel(const QString &msg) override
    {
        FShown.append({Kind::Question, msg});
        // Once the queue is empty, every further question gets FDefaultAnswer, so PendingAnswers
        // shows whether all of a test's answers were used.
        return FAnswers.isEmpty() ? FDefaultAnswer : FAnswers.takeFirst();
    }

private:
    QStringList texts(Kind kind) const
    {
        QStringList out;
        for (const Entry &e : FShown)
            if (e.kind == kind)
                out.append(e.text);
        return out;
    }

    QList<int> FAnswers;
    int FDefaultAnswer;
    QList<Entry> FShown;
};
