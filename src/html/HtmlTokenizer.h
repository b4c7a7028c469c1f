#pragma once
// A page cut into what a browser's tokenizer sees: text, start and end tags,
// comments, and the raw content of script, style and the other elements whose
// content is no markup. One forward pass: every search starts where the last
// one ended, so pages of unclosed tags, comments or scripts stay linear.
#include <QString>
#include <QStringView>

enum class THtmlTokenKind
{
    Text,     // markup text, references not decoded
    StartTag, // Name and Attributes
    EndTag,   // Name
    RawText,  // the content of script, style, title, textarea, ...: Name is the element's
    Comment,  // comments, doctypes and the like: nothing a person reads
};

struct THtmlToken
{
    THtmlTokenKind Kind = THtmlTokenKind::Text;
    QStringView Name;       // as written; compare with TextUnits::SameAsciiNoCase
    QStringView Attributes; // a start tag's units after its name, for ReadAttributes
    QStringView Text;       // Text, RawText and Comment
    qsizetype At = 0;       // where the token starts in the page
    bool SelfClosing = false;
};

class THtmlTokenizer
{
public:
    explicit THtmlTokenizer(QStringView Html)
        : FHtml(Html)
    { }

    // The next token; false at the page's end.
    bool Next(THtmlToken &Token);
    // Where the reading stands, for a caller that checks a stop flag by progress.
    qsizetype Position() const { return FPos; }

private:
    bool ReadRawText(THtmlToken &Token);

    QStringView FHtml;
    qsizetype FPos = 0;
    QStringView FRawElement; // set after a start tag whose content is raw text
    QString FRawLower;       // its name in lower case
};

// Elements a browser lays out in the line of the text around them: their tags
// part no words ("info<b>@</b>shop.com" reads as one word).
bool IsInlineElement(QStringView Name);
