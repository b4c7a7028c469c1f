#include "util/CommaReader.h"

#include "util/TextUnits.h"

void TCommaReader::Reset(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    m_text = nul >= 0 ? text.left(nul) : text;
    m_p = 0;
    m_pendingEmpty = false;
    SkipBlanks();
}

void TCommaReader::SkipBlanks()
{
    // the text holds no code unit 0 here, so every blank is 1..32
    while (m_p < m_text.size() && TextUnits::IsBlank(m_text[m_p]))
        ++m_p;
}

bool TCommaReader::Next(QStringView &item)
{
    if (m_pendingEmpty) {
        m_pendingEmpty = false;
        item = QStringView();
        return true;
    }
    const qsizetype n = m_text.size();
    if (m_p >= n)
        return false;
    if (m_text[m_p] == u'"') {
        ++m_p;
        const qsizetype start = m_p;
        bool doubled = false;
        qsizetype end = n; // no closing quote: the rest of the text
        while (m_p < n) {
            const qsizetype q = m_text.indexOf(u'"', m_p);
            if (q < 0) {
                m_p = n;
                break;
            }
            if (q + 1 < n && m_text[q + 1] == u'"') {
                doubled = true;
                m_p = q + 2;
                continue;
            }
            end = q;
            m_p = q + 1;
            break;
        }
        const QStringView raw = m_text.mid(start, end - start);
        if (doubled) {
            // every quote inside is one of a doubled pair: keep one of each
            m_scratch.resize(0);
            qsizetype from = 0;
            while (true) {
                const qsizetype q = raw.indexOf(u'"', from);
                if (q < 0) {
                    m_scratch += raw.mid(from);
                    break;
                }
                m_scratch += raw.mid(from, q + 1 - from);
                from = q + 2;
            }
            item = m_scratch;
        } else {
            item = raw;
        }
    } else {
        const qsizetype start = m_p;
        while (m_p < n && m_text[m_p] != u',' && !TextUnits::IsBlank(m_text[m_p]))
            ++m_p;
        item = m_text.mid(start, m_p - start);
    }
    SkipBlanks();
    if (m_p < n && m_text[m_p] == u',') {
        if (m_p == n - 1)
            m_pendingEmpty = true;
        ++m_p;
        SkipBlanks();
    }
    return true;
}
