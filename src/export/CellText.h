#pragma once
#include <QByteArray>
#include <QStringEncoder>
#include <QStringView>

namespace Exporters {

inline constexpr int kExcelMaxCellChars = 32767;

// Rough on-screen width: East Asian characters take two columns.
int DisplayWidth(QStringView s);

// A cell's text as UTF-8 in a reused buffer: characters that XML 1.0 cannot carry become
// blanks, CR LF becomes LF (Excel's line break in a cell), overlong texts are cut to what a
// cell holds. Common texts are encoded and measured in one pass.
class TCellText
{
public:
    // Width: the text's DisplayWidth, the prefix left out.
    const char *Of(QStringView prefix, QStringView text, int *width = nullptr);

private:
    enum class TPass
    {
        Done,
        Unsafe,        // control characters or non-characters: the careful path
        LoneSurrogate, // left to the encoder's replacement
    };

    static TPass Encode(QStringView s, char *&p, int &width);
    static const char *Measured(const char *utf8, QStringView text, int *width);
    const char *Encoded(QStringView prefix, QStringView text);
    const char *Slow(QStringView prefix, QStringView text);

    QStringEncoder FEnc {QStringConverter::Utf8};
    QByteArray FBuf, FSlow;
};

} // namespace Exporters
