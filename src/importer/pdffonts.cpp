// PDF import: the characters of glyph names and standard encodings, and the fonts of a file: their
// ToUnicode maps, encodings with their differences, and the widths of their glyphs.
#include "importer.h"
#include "importer_p.h"
#include "pdf_p.h"

#include <QHash>

#include <climits>
#include <cmath>
#include <cstring>

using namespace importer;

namespace importer::pdf {

// ---- Characters -------------------------------------------------------------------------

// A character as it goes into the text: ligatures as their letters, the soft hyphen (which a
// page shows as a hyphen) as "-", tab and line breaks as blanks; other controls, noncharacters
// and unpaired surrogates give nothing.
void AppendNormal(QStringView S, QString& AOut)
{
    for (qsizetype k = 0; k < S.size(); ++k) {
        const char16_t c = S[k].unicode();
        if (c == u'\t' || c == u'\n' || c == u'\r') {
            AOut.append(u' ');
        } else if (c < 32 || (c >= 0x7F && c < 0xA0) || c == 0xFFFE || c == 0xFFFF) {
            // nothing shown
        } else if (c == 0xAD) {
            AOut.append(u'-');
        } else if (c >= 0xFB00 && c <= 0xFB06) {
            static const char16_t* const lig[] = {u"ff",  u"fi", u"fl", u"ffi",
                                                  u"ffl", u"st", u"st"};
            AOut.append(QStringView(lig[c - 0xFB00]));
        } else if (QChar::isHighSurrogate(c)) {
            if (k + 1 < S.size() && S[k + 1].isLowSurrogate()) {
                AOut.append(S[k]);
                AOut.append(S[k + 1]);
                ++k;
            }
        } else if (!QChar::isLowSurrogate(c)) {
            AOut.append(QChar(c));
        }
    }
}

QString Normal(QStringView S)
{
    QString out;
    AppendNormal(S, out);
    return out;
}

// The hexadecimal number of AText, or -1 when it is not one.
qint64 HexNumber(QByteArrayView AText)
{
    qint64 v = 0;
    for (char c : AText) {
        const int d = HexValue(c);
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

// The text of a glyph name: a known name, "uniXXXX" (one or more groups of four hexadecimal
// digits), "uXXXX" to "uXXXXXX", names joined by "_" (a ligature), each without what follows
// a "." (a variant such as "a.sc"). An unknown name gives nothing.
QString GlyphText(QByteArrayView AName)
{
    const qsizetype dot = AName.indexOf('.');
    if (dot >= 0)
        AName = AName.first(dot);
    if (AName.isEmpty())
        return QString();
    if (AName.contains('_')) {
        QString out;
        qsizetype from = 0;
        for (qsizetype k = 0; k <= AName.size(); ++k) {
            if (k == AName.size() || AName[k] == '_') {
                out += GlyphText(AName.sliced(from, k - from));
                from = k + 1;
            }
        }
        return out;
    }
    if (AName.size() == 1 &&
        ((AName[0] >= 'a' && AName[0] <= 'z') || (AName[0] >= 'A' && AName[0] <= 'Z')))
        return QString(QChar(char16_t(AName[0])));
    static const QHash<QByteArray, char16_t> names = [] {
        QHash<QByteArray, char16_t> h;
        const QList<QByteArray> words = QByteArray(GlyphNames).simplified().split(' ');
        for (qsizetype k = 0; k + 1 < words.size(); k += 2)
            h.insert(words[k], char16_t(words[k + 1].toUInt(nullptr, 16)));
        return h;
    }();
    const auto it = names.constFind(AName.toByteArray());
    if (it != names.constEnd())
        return Normal(QStringView(&*it, 1));
    if (AName.startsWith("uni") && AName.size() > 3 && (AName.size() - 3) % 4 == 0) {
        QString s;
        for (qsizetype k = 3; k < AName.size(); k += 4) {
            const qint64 v = HexNumber(AName.sliced(k, 4));
            if (v < 0)
                return QString();
            s.append(QChar(char16_t(v)));
        }
        return Normal(s);
    }
    if (AName.startsWith('u') && AName.size() >= 5 && AName.size() <= 7) {
        const qint64 v = HexNumber(AName.sliced(1));
        if (v >= 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
            const char32_t cp = char32_t(v);
            return Normal(QString::fromUcs4(&cp, 1));
        }
    }
    return QString();
}

// Whether a font of this name is the standard symbol font (which a PDF may name without
// giving its encoding): after a subset's tag, "Symbol" or "SymbolMT", maybe with its style.
bool IsSymbolFont(QByteArrayView AName)
{
    return SymbolFontOfName(AName) == ESymbolFont::Symbol;
}

// The character of a one-byte code in a standard encoding (0 for none; 0xFB01 and 0xFB02 for
// the fi and fl ligatures, made letters by AppendNormal).
char16_t EncodedChar(EEncoding AEncoding, unsigned char ACode)
{
    static const char16_t standard[95] = {
        // 0xA1 - 0xFF
        0x00A1, 0x00A2, 0x00A3, 0x2044, 0x00A5, 0x0192, 0x00A7, 0x00A4, 0x0027, 0x201C, 0x00AB,
        0x2039, 0x203A, 0xFB01, 0xFB02, 0,      0x2013, 0x2020, 0x2021, 0x00B7, 0,      0x00B6,
        0x2022, 0x201A, 0x201E, 0x201D, 0x00BB, 0x2026, 0x2030, 0,      0x00BF, 0,      0x0060,
        0x00B4, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x00A8, 0,      0x02DA, 0x00B8, 0,
        0x02DD, 0x02DB, 0x02C7, 0x2014, 0,      0,      0,      0,      0,      0,      0,
        0,      0,      0,      0,      0,      0,      0,      0,      0,      0x00C6, 0,
        0x00AA, 0,      0,      0,      0,      0x0141, 0x00D8, 0x0152, 0x00BA, 0,      0,
        0,      0,      0,      0x00E6, 0,      0,      0,      0x0131, 0,      0,      0x0142,
        0x00F8, 0x0153, 0x00DF, 0,      0,      0,      0};
    static const char16_t macRoman[128] = {
        0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4,
        0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF,
        0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020,
        0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4,
        0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202,
        0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1,
        0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3,
        0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
        0x00FF, 0x0178, 0x2044, 0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A,
        0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC,
        0x00D3, 0x00D4, 0,      0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF,
        0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};
    if (ACode < 0x80) {
        if (AEncoding == EEncoding::Standard && ACode == 0x27)
            return 0x2019;
        if (AEncoding == EEncoding::Standard && ACode == 0x60)
            return 0x2018;
        return ACode == 0x7F ? 0 : ACode;
    }
    switch (AEncoding) {
    case EEncoding::WinAnsi:
        return ACode == 0xAD ? u'-' : Cp1252Char(ACode);
    case EEncoding::Standard:
        return ACode >= 0xA1 ? standard[ACode - 0xA1] : 0;
    case EEncoding::MacRoman:
        return macRoman[ACode - 0x80];
    case EEncoding::Symbol:
        break; // read by glyph names
    }
    return 0;
}

// ---- Fonts ------------------------------------------------------------------------------

// The text of the codes of a ToUnicode map.

uint32_t TUnicodeMap::Code(const QByteArray& ABytes)
{
    uint32_t v = 0;
    for (char b : ABytes)
        v = (v << 8) | uchar(b);
    return v;
}

QString TUnicodeMap::Utf16(const QByteArray& ABytes)
{
    if (ABytes.size() == 1)
        return QString(QChar(char16_t(uchar(ABytes[0]))));
    QString s;
    for (qsizetype k = 0; k + 1 < ABytes.size(); k += 2)
        s.append(QChar(char16_t((uchar(ABytes[k]) << 8) | uchar(ABytes[k + 1]))));
    return s;
}

void TUnicodeMap::Parse(const QByteArray& AData)
{
    TLexer L(AData);
    for (ETok t = L.Next(); t != ETok::End; t = L.Next()) {
        if (t != ETok::Keyword)
            continue;
        if (L.Text() == "beginbfchar") {
            for (t = L.Next(); t != ETok::End; t = L.Next()) {
                if (t == ETok::Keyword)
                    break;
                if (t != ETok::String)
                    continue;
                const uint32_t code = Code(L.Text());
                if (L.Next() != ETok::String)
                    continue;
                if (FChars.size() < MaxMapEntries)
                    FChars[code] = Normal(Utf16(L.Text()));
            }
        } else if (L.Text() == "beginbfrange") {
            for (t = L.Next(); t != ETok::End; t = L.Next()) {
                if (t == ETok::Keyword)
                    break;
                if (t != ETok::String)
                    continue;
                TRange r;
                r.Lo = Code(L.Text());
                if (L.Next() != ETok::String)
                    continue;
                r.Hi = Code(L.Text());
                t = L.Next();
                if (t == ETok::String) {
                    r.Base = Utf16(L.Text());
                } else if (t == ETok::ArrayOpen) {
                    for (t = L.Next(); t == ETok::String; t = L.Next()) {
                        if (r.Each.size() < MaxMapEntries)
                            r.Each.push_back(Normal(Utf16(L.Text())));
                    }
                } else {
                    continue;
                }
                if (r.Lo <= r.Hi && FRanges.size() < MaxMapEntries)
                    FRanges.push_back(std::move(r));
            }
        }
    }
    std::stable_sort(FRanges.begin(), FRanges.end(),
                     [](const TRange& A, const TRange& B) { return A.Lo < B.Lo; });
}

bool TUnicodeMap::Find(uint32_t ACode, QString& AOut) const
{
    const auto c = FChars.find(ACode);
    if (c != FChars.end()) {
        AOut += c->second;
        return true;
    }
    auto it = std::upper_bound(FRanges.begin(), FRanges.end(), ACode,
                               [](uint32_t A, const TRange& R) { return A < R.Lo; });
    if (it == FRanges.begin())
        return false;
    const TRange& r = *std::prev(it);
    if (ACode > r.Hi)
        return false;
    const uint32_t k = ACode - r.Lo;
    if (!r.Each.empty()) {
        if (k >= r.Each.size())
            return false;
        AOut += r.Each[k];
        return true;
    }
    if (r.Base.isEmpty())
        return false;
    QString s = r.Base;
    s[s.size() - 1] = QChar(char16_t(s.back().unicode() + k));
    AppendNormal(s, AOut);
    return true;
}

// The font used where none is known: codes read in the standard Latin text encoding (code page
// 1252), every glyph half an em wide.
const TFont& DefaultFont()
{
    static const TFont font = [] {
        TFont f;
        f.SetEncoding(EEncoding::WinAnsi);
        return f;
    }();
    return font;
}

// The widths of the standard font of this name, or of a font made to the same measure (Arial
// for Helvetica, Times New Roman for Times), by the code in the Latin text encoding; null for
// another font. A subset's tag does not count.
const unsigned short* StandardWidths(QByteArrayView AName)
{
    if (AName.indexOf('+') == 6)
        AName = AName.sliced(7);
    const bool bold = AName.contains("Bold");
    const bool italic = AName.contains("Italic") || AName.contains("Oblique");
    if (AName.startsWith("Times"))
        return bold ? (italic ? TimesBoldItalicWidths : TimesBoldWidths)
                    : (italic ? TimesItalicWidths : TimesRomanWidths);
    if (AName.startsWith("Helvetica") || AName.startsWith("Arial"))
        return bold ? HelveticaBoldWidths : HelveticaWidths;
    return nullptr;
}

// The width of the text of a glyph by AWidths (StandardWidths): the sum of its characters'
// (a ligature's letters); -1 where a character has none.
double StandardWidth(const unsigned short* AWidths, const QString& AText)
{
    static const QHash<char16_t, int> codes = [] {
        QHash<char16_t, int> h;
        for (int code = 32; code < 256; ++code) {
            const char16_t c = Cp1252Char(uchar(code));
            if (c != 0 && !h.contains(c))
                h.insert(c, code - 32);
        }
        return h;
    }();
    if (AText.isEmpty())
        return -1;
    double width = 0;
    for (const QChar c : AText) {
        const auto it = codes.constFind(c.unicode());
        if (it == codes.constEnd() || AWidths[*it] == 0)
            return -1;
        width += AWidths[*it];
    }
    return width;
}

bool EncodingByName(const TObj& AName, EEncoding& AOut)
{
    if (AName.IsName("WinAnsiEncoding"))
        AOut = EEncoding::WinAnsi;
    else if (AName.IsName("MacRomanEncoding"))
        AOut = EEncoding::MacRoman;
    else if (AName.IsName("StandardEncoding"))
        AOut = EEncoding::Standard;
    else
        return false;
    return true;
}

std::unique_ptr<TFont> LoadFont(TPDFFile& AFile, const TObj& ADict)
{
    auto font = std::make_unique<TFont>();
    const TObj& subtype = AFile.Resolve(ADict.Get("Subtype"));
    QByteArrayView baseName = AFile.Resolve(ADict.Get("BaseFont")).Bytes;
    font->Symbols = SymbolFontOfName(baseName);
    if (baseName.indexOf('+') == 6)
        baseName = baseName.sliced(7);
    font->StandsInForSymbol = baseName == "OpenSymbol";
    const TObj& toUnicode = AFile.Resolve(ADict.Get("ToUnicode"));
    QByteArray data;
    if (toUnicode.IsStream() && AFile.StreamData(toUnicode, data)) {
        font->ToUnicode = std::make_shared<TUnicodeMap>();
        font->ToUnicode->Parse(data);
    }
    if (subtype.IsName("Type0")) {
        font->TwoByte = true;
        const TObj& descendants = AFile.Resolve(ADict.Get("DescendantFonts"));
        const TObj& cid = descendants.Kind == TObj::Array && !descendants.Items.empty()
                              ? AFile.Resolve(&descendants.Items[0])
                              : NullObj;
        const TObj& dw = AFile.Resolve(cid.Get("DW"));
        if (dw.IsNumber())
            font->DefaultCIDWidth = dw.Num;
        const TObj& w = AFile.Resolve(cid.Get("W"));
        for (size_t k = 0; k < w.Items.size();) {
            const TObj& first = AFile.Resolve(&w.Items[k]);
            if (!first.IsNumber() || first.Num < 0 || k + 1 >= w.Items.size())
                break;
            const uint32_t lo = uint32_t(std::min(first.Num, 4294967295.0));
            const TObj& next = AFile.Resolve(&w.Items[k + 1]);
            if (next.Kind == TObj::Array) {
                for (size_t i = 0; i < next.Items.size(); ++i) {
                    const TObj& width = AFile.Resolve(&next.Items[i]);
                    if (width.IsNumber())
                        font->CIDWidths.push_back({lo + uint32_t(i), lo + uint32_t(i), width.Num});
                }
                k += 2;
            } else if (k + 2 < w.Items.size()) {
                const TObj& width = AFile.Resolve(&w.Items[k + 2]);
                if (next.IsNumber() && width.IsNumber() && next.Num >= first.Num)
                    font->CIDWidths.push_back(
                        {lo, uint32_t(std::min(next.Num, 4294967295.0)), width.Num});
                k += 3;
            } else {
                break;
            }
        }
        std::stable_sort(
            font->CIDWidths.begin(), font->CIDWidths.end(),
            [](const TFont::TWidthRange& A, const TFont::TWidthRange& B) { return A.Lo < B.Lo; });
        return font;
    }

    // A simple font: a standard encoding, changed by /Differences. Without one named, the
    // symbol font's codes are those of its own encoding.
    EEncoding base = IsSymbolFont(AFile.Resolve(ADict.Get("BaseFont")).Bytes) ? EEncoding::Symbol
                                                                              : EEncoding::WinAnsi;
    const TObj& encoding = AFile.Resolve(ADict.Get("Encoding"));
    if (!EncodingByName(encoding, base))
        EncodingByName(AFile.Resolve(encoding.Get("BaseEncoding")), base);
    font->SetEncoding(base);
    if (font->Symbols == ESymbolFont::Wingdings && encoding.Kind == TObj::Null) {
        // Wingdings in its own encoding: its bullets and signs, the other symbols as bullets.
        for (int c = 0x21; c < 256; ++c) {
            const QString symbol = WingdingsChar(uchar(c));
            font->Simple[c] = symbol.isEmpty() ? QStringLiteral("\u2022") : symbol;
        }
    }
    const TObj& differences = AFile.Resolve(encoding.Get("Differences"));
    int code = -1;
    std::array<bool, 256> minus{}; // the codes of the minus sign, which reads as a hyphen
    for (const TObj& item : differences.Items) {
        const TObj& d = AFile.Resolve(&item);
        if (d.IsNumber()) {
            code = d.Num >= 0 && d.Num < 256 ? int(d.Num) : -1;
        } else if (d.Kind == TObj::Name && code >= 0 && code < 256) {
            font->Simple[code] = GlyphText(d.Bytes);
            minus[code] = d.Bytes == "minus";
            ++code;
        }
    }

    if (subtype.IsName("Type3")) {
        const TObj& matrix = AFile.Resolve(ADict.Get("FontMatrix"));
        if (!matrix.Items.empty() && AFile.Resolve(&matrix.Items[0]).IsNumber())
            font->Scale = AFile.Resolve(&matrix.Items[0]).Num;
    }
    const TObj& firstChar = AFile.Resolve(ADict.Get("FirstChar"));
    const TObj& widths = AFile.Resolve(ADict.Get("Widths"));
    const TObj& descriptor = AFile.Resolve(ADict.Get("FontDescriptor"));
    const TObj& missing = AFile.Resolve(descriptor.Get("MissingWidth"));
    if (widths.Kind == TObj::Array) {
        // Codes the widths do not cover have the descriptor's missing width, else none.
        font->Missing = missing.IsNumber() ? missing.Num : 0;
        const int first = firstChar.IsNumber() && firstChar.Num >= 0 && firstChar.Num < 256
                              ? int(firstChar.Num)
                              : 0;
        for (size_t k = 0; k < widths.Items.size() && first + k < 256; ++k) {
            const TObj& w = AFile.Resolve(&widths.Items[k]);
            if (w.IsNumber())
                font->Widths[first + k] = float(std::max(0.0, w.Num));
        }
    } else if (subtype.IsName("Type3")) {
        font->Missing = font->Scale > 0 ? 0.5 / font->Scale : 0; // half an em
    } else {
        // A standard font without widths: its glyphs as wide as the standard font's, or else
        // about as wide as its letters are on average.
        const TObj& baseFont = AFile.Resolve(ADict.Get("BaseFont"));
        font->Missing = missing.IsNumber() && missing.Num > 0 ? missing.Num
                        : baseFont.Bytes.contains("Courier")  ? 600
                                                              : 500;
        if (const unsigned short* standard = StandardWidths(baseFont.Bytes)) {
            for (int c = 0; c < 256; ++c) {
                // The minus sign is as wide as the plus sign.
                const double w =
                    StandardWidth(standard, minus[c] ? QStringLiteral("+") : font->Simple[c]);
                if (w >= 0)
                    font->Widths[c] = float(w);
            }
        }
    }
    return font;
}

} // namespace importer::pdf

namespace importer {

using namespace importer::pdf;

ESymbolFont SymbolFontOfName(QByteArrayView AName)
{
    const qsizetype plus = AName.indexOf('+');
    if (plus == 6)
        AName = AName.sliced(plus + 1);
    for (qsizetype k = 0; k < AName.size(); ++k) {
        if (AName[k] == ',' || AName[k] == '-') {
            AName = AName.first(k);
            break;
        }
    }
    const QByteArray name = AName.toByteArray().toLower();
    if (name == "symbol" || name == "symbolmt")
        return ESymbolFont::Symbol;
    if (name.startsWith("wingdings"))
        return ESymbolFont::Wingdings;
    for (const char* part : {"symbol", "webdings", "dingbats"}) {
        if (name.contains(part))
            return ESymbolFont::Other;
    }
    return ESymbolFont::None;
}

QString PrivateSymbolChar(char32_t AChar, ESymbolFont AFont)
{
    const auto code = static_cast<unsigned char>(AChar - 0xF000);
    QString s;
    if (AFont == ESymbolFont::Symbol)
        s = SymbolFontChar(code);
    else if (AFont == ESymbolFont::Wingdings)
        s = WingdingsChar(code);
    return s.isEmpty() ? QStringLiteral("\u2022") : s;
}

} // namespace importer
