#pragma once
// Addresses in a text as a person reads them: written out, or in the disguises
// people use against harvesters ("name [at] host [dot] com", "(at)", "{at}",
// full-width "＠", "info at firm dot ie", "replace ★ with @" notes).
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace EmailScan {

struct TAddressInText
{
    QString Address;    // as written, the disguise undone
    qsizetype From, To; // where it stands in the text
    bool Deobfuscated;  // written in a disguise
};

// The signs that notes like "replace ★ with @" (in the languages of our users) ask a
// reader to take as "@"; at most four, each up to five units.
QStringList ReplaceNoteSigns(QStringView Text);

// Every address in the text, in order, each where it stands (repeats too), not cut out
// of a longer word. The bare-word form ("info at firm dot ie") counts only with a word
// for the dot and a common top-level domain, so "meet us at home" reads as no address.
// Linear in the text's length. `CheckStop`, when given, is called every few thousand
// units (it may throw to end the reading).
QList<TAddressInText> AddressesInText(QStringView Text, const QStringList &Signs = {},
                                      const std::function<void()> &CheckStop = {});

} // namespace EmailScan
