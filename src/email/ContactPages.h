#pragma once
// Which pages of a site a person reads for its contacts: contact, imprint (legal
// notice), about, team and locations pages, known by a link's text, its title and
// the words of its address (slugs percent-decoded), in the languages of our users.
#include <QString>
#include <QStringView>
#include <QUrl>

namespace EmailScan {

// Ranked: a contact page is read before an imprint, ... a locations page last.
enum class TContactPageKind
{
    None = 0,
    Locations,
    Team,
    About,
    Imprint,
    Contact,
};

// What the link leads to. Label is what a person reads of the link (its text, title,
// an image's alt); Url is the link's address.
TContactPageKind ContactPageKind(QStringView Label, const QUrl &Url);

// A text made comparable for the word lists: lower case, Latin letters without their
// accents ("Über" is "uber", "İletişim" is "iletisim"), marks dropped, every run of other
// units one blank, a blank at each end.
QString FoldedWords(QStringView Text);

} // namespace EmailScan
