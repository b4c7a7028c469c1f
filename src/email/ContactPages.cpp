#include "email/ContactPages.h"

#include <QHash>
#include <QList>

namespace EmailScan {

namespace {

struct TWords
{
    TContactPageKind Kind;
    std::initializer_list<QStringView> Words;
};

// Written as people write them; FoldedWords makes "Über uns", "uber-uns" and
// "%C3%BCber-uns" one. German slugs that write "ü" as "ue" are listed as well.
const TWords kWords[] = {
    {TContactPageKind::Contact,
     {// English, German, French, Spanish, Portuguese, Italian, Dutch
      u"contact", u"contact us", u"get in touch", u"reach us", u"write to us", u"enquiries", u"enquiry", u"inquiry",
      u"inquiries", u"kontakt", u"kontaktieren", u"contactez", u"nous contacter", u"nous joindre", u"contacto",
      u"contactanos", u"contáctenos", u"contactar", u"contato", u"fale conosco", u"contatti", u"contattaci",
      u"neem contact op",
      // Chinese, Japanese, Korean
      u"联系", u"联络", u"聯繫", u"聯絡", u"聯系", u"お問い合わせ", u"お問合せ", u"お問い合せ", u"問い合わせ",
      u"問合せ", u"問い合せ", u"コンタクト", u"連絡先", u"연락처", u"연락", u"문의",
      // Indonesian and Malay, Arabic, Russian, Turkish
      u"hubungi", u"hubungi kami", u"kontak", u"اتصل", u"اتصل بنا", u"تواصل", u"راسلنا", u"контакты", u"контакт",
      u"связаться", u"обратная связь", u"iletişim", u"bize ulaşın",
      // and a few more of the scripts our users meet
      u"liên hệ", u"ติดต่อ", u"επικοινωνία", u"צור קשר", u"संपर्क", u"kontakta", u"yhteystiedot", u"kapcsolat"}},
    {TContactPageKind::Imprint,
     {u"impressum",
      u"imprint",
      u"legal notice",
      u"legal notices",
      u"legal",
      u"mentions légales",
      u"aviso legal",
      u"información legal",
      u"nota legal",
      u"note legali",
      u"informazioni legali",
      u"colofon",
      u"colophon",
      u"künye",
      u"yasal uyarı",
      u"реквизиты",
      u"правовая информация",
      u"特定商取引法",
      u"特定商取引",
      u"特商法",
      u"運営会社",
      u"法律声明",
      u"法律聲明",
      u"사업자정보",
      u"법적고지",
      u"impresszum",
      u"tiráž"}},
    {TContactPageKind::About,
     {u"about",      u"about us",     u"who we are",     u"our story",       u"company",       u"unternehmen",
      u"über uns",   u"ueber uns",    u"à propos",       u"qui sommes nous", u"quiénes somos", u"sobre nosotros",
      u"nosotros",   u"quem somos",   u"sobre nós",      u"sobre",           u"chi siamo",     u"azienda",
      u"over ons",   u"wie zijn wij", u"tentang kami",   u"tentang",         u"hakkımızda",    u"о нас",
      u"о компании", u"关于",         u"關於",           u"公司简介",        u"公司簡介",      u"会社概要",
      u"会社案内",   u"企業情報",     u"私たちについて", u"회사소개",        u"소개",          u"من نحن",
      u"عن الشركة",  u"giới thiệu",   u"เกี่ยวกับเรา",      u"o nas",           u"o nás",         u"om oss",
      u"om os",      u"info"}},
    {TContactPageKind::Team,
     {u"team",   u"teams",   u"our team", u"staff",    u"people", u"mitarbeiter", u"équipe",  u"equipo",
      u"equipa", u"squadra", u"tim kami", u"ekibimiz", u"ekip",   u"kadro",       u"команда", u"сотрудники",
      u"团队",   u"團隊",    u"スタッフ", u"チーム",   u"팀",     u"فريق",        u"zespół"}},
    {TContactPageKind::Locations,
     {u"locations",     u"location",      u"find us",     u"directions",    u"branches",     u"stores",
      u"our stores",    u"store locator", u"offices",     u"standorte",     u"standort",     u"filialen",
      u"filiale",       u"anfahrt",       u"agences",     u"nos agences",   u"plan d'accès", u"nous trouver",
      u"ubicación",     u"ubicaciones",   u"sucursales",  u"dónde estamos", u"localização",  u"lojas",
      u"unidades",      u"sedi",          u"dove siamo",  u"locaties",      u"vestigingen",  u"lokasi",
      u"cabang",        u"şubeler",       u"şubelerimiz", u"lokasyon",      u"адреса",       u"филиалы",
      u"как добраться", u"门店",          u"門市",        u"分店",          u"交通",         u"アクセス",
      u"店舗",          u"所在地",        u"오시는 길",   u"오시는길",      u"찾아오시는",   u"매장",
      u"مواقعنا",       u"فروعنا",        u"الفروع"}},
};

// Written with blanks between words (Latin, Cyrillic, Greek): a phrase matches from
// a word's start; one whose last word is short matches whole words only ("info" is
// not "information"). Other scripts match anywhere.
bool IsSpacedScript(QChar c)
{
    const QChar::Script s = c.script();
    return s == QChar::Script_Latin || s == QChar::Script_Cyrillic || s == QChar::Script_Greek;
}

struct TPhrase
{
    QString Text; // folded, without the blanks at its ends
    TContactPageKind Kind;
    bool Spaced;
    bool WholeLastWord;
};

// The phrases by their first three units (or the first word when shorter): a link's
// words are looked up, not every phrase searched.
class TPhraseIndex
{
public:
    TPhraseIndex()
    {
        for (const TWords &group : kWords) {
            for (QStringView w : group.Words) {
                TPhrase p;
                p.Text = FoldedWords(w).trimmed();
                p.Kind = group.Kind;
                p.Spaced = IsSpacedScript(p.Text.front());
                const qsizetype lastBlank = p.Text.lastIndexOf(u' ');
                p.WholeLastWord = p.Text.size() - lastBlank - 1 <= 4;
                const int index = int(FPhrases.size());
                FPhrases.push_back(p);
                if (p.Spaced)
                    FByWordStart[Key(p.Text)].push_back(index);
                else
                    FByUnit[p.Text.front().unicode()].push_back(index);
            }
        }
    }

    TContactPageKind Best(const QString &folded) const
    {
        TContactPageKind best = TContactPageKind::None;
        const auto consider = [&](int index, qsizetype at) {
            const TPhrase &p = FPhrases[index];
            if (p.Kind <= best || folded.mid(at, p.Text.size()) != p.Text)
                return;
            const qsizetype after = at + p.Text.size();
            if (p.Spaced && p.WholeLastWord && after < folded.size() && folded[after] != u' ')
                return;
            best = p.Kind;
        };
        for (qsizetype i = 0; i < folded.size(); ++i) {
            const QChar c = folded[i];
            if (c == u' ')
                continue;
            if (folded[i - 1] == u' ' && IsSpacedScript(c)) {
                const auto it = FByWordStart.constFind(Key(QStringView(folded).mid(i)));
                if (it != FByWordStart.cend())
                    for (int index : *it)
                        consider(index, i);
            }
            const auto it = FByUnit.constFind(c.unicode());
            if (it != FByUnit.cend())
                for (int index : *it)
                    consider(index, i);
        }
        return best;
    }

private:
    // The first three units of the first word, or the word when shorter.
    static QString Key(QStringView text)
    {
        qsizetype n = 0;
        while (n < text.size() && n < 3 && text[n] != u' ')
            ++n;
        return text.left(n).toString();
    }

    QList<TPhrase> FPhrases;
    QHash<QString, QList<int>> FByWordStart;
    QHash<char16_t, QList<int>> FByUnit;
};

bool IsMark(QChar c)
{
    const QChar::Category k = c.category();
    return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing;
}

// Files a link may lead to that are no page.
bool IsFileAddress(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < path.lastIndexOf(u'/'))
        return false;
    const QString ext = path.mid(dot + 1).toLower();
    for (const char *e :
         {"pdf",  "jpg", "jpeg", "png", "gif", "webp", "svg", "zip", "doc", "docx", "xls", "xlsx", "ppt",
          "pptx", "mp3", "mp4",  "mov", "ics", "vcf",  "txt", "xml", "rss", "css",  "js",  "json"})
        if (ext == QLatin1String(e))
            return true;
    return false;
}

} // namespace

QString FoldedWords(QStringView Text)
{
    QString out;
    out.reserve(Text.size() + 2);
    out += u' ';
    for (QChar c : Text) {
        if (c.unicode() == 0x0131) // dotless ı, as Turkish slugs write it: i
            c = u'i';
        // "ệ" is "ẹ" and a mark, "ẹ" is "e" and a mark.
        for (int k = 0; k < 3 && c.decompositionTag() == QChar::Canonical && IsSpacedScript(c); ++k)
            c = c.decomposition().front();
        c = c.toLower();
        if (IsMark(c))
            continue;
        if (c.isLetterOrNumber() || c.isSurrogate()) {
            out += c;
        } else if (out.back() != u' ') {
            out += u' ';
        }
    }
    if (out.back() != u' ')
        out += u' ';
    return out;
}

TContactPageKind ContactPageKind(QStringView Label, const QUrl &Url)
{
    if (IsFileAddress(Url.path()))
        return TContactPageKind::None;
    static const TPhraseIndex index;
    // The path and the query as a person reads them: "/%D8%A7%D8%AA%D8%B5%D9%84" is "/اتصل".
    const QString address = Url.path(QUrl::FullyDecoded) + u' ' + Url.query(QUrl::FullyDecoded);
    const TContactPageKind byAddress = index.Best(FoldedWords(address));
    const TContactPageKind byLabel = index.Best(FoldedWords(Label.left(200)));
    return std::max(byAddress, byLabel);
}

} // namespace EmailScan
