// PDF import: the text that a PDF file's pages show, without a PDF library. The file's objects
// are found by scanning its bytes for them (so that a damaged cross-reference table does no
// harm), the page tree gives the pages in order, and each page's content streams, written
// plainly, compressed with the Flate filter or written in ASCII85 or hexadecimal (or both), run
// through a small interpreter of the text operators that follows where every string is placed.
// Strings on one baseline make one line, a gap between them a blank, and a step between lines
// that is larger than the page's usual line spacing a new paragraph; an accent drawn over a
// letter joins it, and right-to-left text is read back from the order it is drawn in into its
// reading order. Characters come from the font's ToUnicode map, or else from its encoding and
// /Differences, except where marked content gives the text its glyphs stand for.
#include "importer.h"
#include "importer_p.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <zlib.h>

using namespace importer;

namespace {

// The part of a file that is read (256 MiB): a note says where a larger file was cut.
constexpr qint64 MaxPDFBytes = qint64(256) << 20;
// What one stream may inflate to (the rest of it is not seen), and what all the streams of a
// file may come to together (streams past that are not read), so that a small file cannot
// make the import take the memory or the time of a huge one.
constexpr qsizetype MaxStreamBytes = qsizetype(32) << 20;
constexpr qsizetype MaxDecodedBytes = qsizetype(128) << 20;
constexpr int MaxNesting = 32;     // arrays and dictionaries inside one another
constexpr int MaxFormDepth = 8;    // forms drawn by forms
constexpr int MaxStateDepth = 256; // graphics states saved by q
constexpr int MaxOperands = 1024;
constexpr int MaxMapEntries = 65536; // per ToUnicode map: single codes, and ranges
// The text kept at most: lines and characters (what follows is not seen), so that streams
// written to make a great many short lines cannot take much more memory than the text itself.
constexpr size_t MaxTextLines = size_t(1) << 20;
constexpr qsizetype MaxTextChars = qsizetype(64) << 20;
// The pieces of one line that start back before the end of the piece before them, which are
// kept apart to be read in order (what follows joins the last).
constexpr size_t MaxLinePieces = 65536;
const QString Notice = QStringLiteral("<p><em>(No extractable text found in this PDF.)</em></p>");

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

// Glyph names of the standard Latin encodings and a few more, each with the hexadecimal code of
// its character. The letters a-z and A-Z are their own names and are not listed.
const char GlyphNames[] =
    "space 20 exclam 21 quotedbl 22 numbersign 23 dollar 24 percent 25 ampersand 26 "
    "quotesingle 27 parenleft 28 parenright 29 asterisk 2A plus 2B comma 2C hyphen 2D "
    "minus 2D sfthyphen 2D period 2E slash 2F zero 30 one 31 two 32 three 33 four 34 five 35 "
    "six 36 seven 37 eight 38 nine 39 colon 3A semicolon 3B less 3C equal 3D greater 3E "
    "question 3F at 40 bracketleft 5B backslash 5C bracketright 5D asciicircum 5E "
    "underscore 5F grave 60 braceleft 7B bar 7C braceright 7D asciitilde 7E nbspace A0 "
    "nonbreakingspace A0 exclamdown A1 cent A2 sterling A3 currency A4 yen A5 brokenbar A6 "
    "section A7 dieresis A8 copyright A9 ordfeminine AA guillemotleft AB logicalnot AC "
    "registered AE macron AF degree B0 plusminus B1 twosuperior B2 threesuperior B3 acute B4 "
    "mu B5 paragraph B6 periodcentered B7 cedilla B8 onesuperior B9 ordmasculine BA "
    "guillemotright BB onequarter BC onehalf BD threequarters BE questiondown BF Agrave C0 "
    "Aacute C1 Acircumflex C2 Atilde C3 Adieresis C4 Aring C5 AE C6 Ccedilla C7 Egrave C8 "
    "Eacute C9 Ecircumflex CA Edieresis CB Igrave CC Iacute CD Icircumflex CE Idieresis CF "
    "Eth D0 Ntilde D1 Ograve D2 Oacute D3 Ocircumflex D4 Otilde D5 Odieresis D6 multiply D7 "
    "Oslash D8 Ugrave D9 Uacute DA Ucircumflex DB Udieresis DC Yacute DD Thorn DE "
    "germandbls DF agrave E0 aacute E1 acircumflex E2 atilde E3 adieresis E4 aring E5 ae E6 "
    "ccedilla E7 egrave E8 eacute E9 ecircumflex EA edieresis EB igrave EC iacute ED "
    "icircumflex EE idieresis EF eth F0 ntilde F1 ograve F2 oacute F3 ocircumflex F4 "
    "otilde F5 odieresis F6 divide F7 oslash F8 ugrave F9 uacute FA ucircumflex FB "
    "udieresis FC yacute FD thorn FE ydieresis FF dotlessi 131 Lslash 141 lslash 142 OE 152 "
    "oe 153 Scaron 160 scaron 161 Ydieresis 178 Zcaron 17D zcaron 17E florin 192 "
    "circumflex 2C6 caron 2C7 breve 2D8 dotaccent 2D9 ring 2DA ogonek 2DB tilde 2DC "
    "hungarumlaut 2DD endash 2013 emdash 2014 quoteleft 2018 quoteright 2019 "
    "quotesinglbase 201A quotedblleft 201C quotedblright 201D quotedblbase 201E dagger 2020 "
    "daggerdbl 2021 bullet 2022 ellipsis 2026 perthousand 2030 guilsinglleft 2039 "
    "guilsinglright 203A fraction 2044 Euro 20AC trademark 2122 partialdiff 2202 "
    "Delta 2206 product 220F summation 2211 radical 221A infinity 221E integral 222B "
    "approxequal 2248 notequal 2260 lessequal 2264 greaterequal 2265 lozenge 25CA ff FB00 "
    "fi FB01 fl FB02 ffi FB03 ffl FB04 "
    // The letters of Central and Eastern European languages.
    "Amacron 100 amacron 101 Abreve 102 abreve 103 Aogonek 104 aogonek 105 Cacute 106 "
    "cacute 107 Ccircumflex 108 ccircumflex 109 Cdotaccent 10A cdotaccent 10B Ccaron 10C "
    "ccaron 10D Dcaron 10E dcaron 10F Dcroat 110 dcroat 111 Emacron 112 emacron 113 "
    "Ebreve 114 ebreve 115 Edotaccent 116 edotaccent 117 Eogonek 118 eogonek 119 Ecaron 11A "
    "ecaron 11B Gcircumflex 11C gcircumflex 11D Gbreve 11E gbreve 11F Gdotaccent 120 "
    "gdotaccent 121 Gcommaaccent 122 gcommaaccent 123 Hcircumflex 124 hcircumflex 125 "
    "Hbar 126 hbar 127 Itilde 128 itilde 129 Imacron 12A imacron 12B Ibreve 12C ibreve 12D "
    "Iogonek 12E iogonek 12F Idotaccent 130 IJ 132 ij 133 Jcircumflex 134 jcircumflex 135 "
    "Kcommaaccent 136 kcommaaccent 137 kgreenlandic 138 Lacute 139 lacute 13A "
    "Lcommaaccent 13B lcommaaccent 13C Lcaron 13D lcaron 13E Ldot 13F ldot 140 Nacute 143 "
    "nacute 144 Ncommaaccent 145 ncommaaccent 146 Ncaron 147 ncaron 148 napostrophe 149 "
    "Eng 14A eng 14B Omacron 14C omacron 14D Obreve 14E obreve 14F Ohungarumlaut 150 "
    "ohungarumlaut 151 Racute 154 racute 155 Rcommaaccent 156 rcommaaccent 157 Rcaron 158 "
    "rcaron 159 Sacute 15A sacute 15B Scircumflex 15C scircumflex 15D Scedilla 15E "
    "scedilla 15F Tcommaaccent 162 tcommaaccent 163 Tcaron 164 tcaron 165 Tbar 166 tbar 167 "
    "Utilde 168 utilde 169 Umacron 16A umacron 16B Ubreve 16C ubreve 16D Uring 16E uring 16F "
    "Uhungarumlaut 170 uhungarumlaut 171 Uogonek 172 uogonek 173 Wcircumflex 174 "
    "wcircumflex 175 Ycircumflex 176 ycircumflex 177 Zacute 179 zacute 17A Zdotaccent 17B "
    "zdotaccent 17C longs 17F Scommaaccent 218 scommaaccent 219 dotlessj 237 "
    // Greek letters, as typesetters name them for a symbol font.
    "Alpha 391 Beta 392 Gamma 393 Epsilon 395 Zeta 396 Eta 397 Theta 398 Iota 399 Kappa 39A "
    "Lambda 39B Mu 39C Nu 39D Xi 39E Omicron 39F Pi 3A0 Rho 3A1 Sigma 3A3 Tau 3A4 "
    "Upsilon 3A5 Phi 3A6 Chi 3A7 Psi 3A8 Omega 3A9 alpha 3B1 beta 3B2 gamma 3B3 delta 3B4 "
    "epsilon 3B5 zeta 3B6 eta 3B7 theta 3B8 iota 3B9 kappa 3BA lambda 3BB nu 3BD xi 3BE "
    "omicron 3BF pi 3C0 rho 3C1 sigma1 3C2 sigma 3C3 tau 3C4 upsilon 3C5 phi 3C6 chi 3C7 "
    "psi 3C8 omega 3C9 theta1 3D1 Upsilon1 3D2 phi1 3D5 omega1 3D6 "
    // Signs of mathematics, arrows and the like.
    "figuredash 2012 quotereversed 201B onedotenleader 2024 twodotenleader 2025 minute 2032 "
    "second 2033 exclamdbl 203C franc 20A3 lira 20A4 peseta 20A7 Ifraktur 2111 afii61352 2116 "
    "weierstrass 2118 Rfraktur 211C Ohm 2126 estimated 212E aleph 2135 onethird 2153 "
    "twothirds 2154 oneeighth 215B threeeighths 215C fiveeighths 215D seveneighths 215E "
    "arrowleft 2190 arrowup 2191 arrowright 2192 arrowdown 2193 arrowboth 2194 "
    "arrowupdn 2195 carriagereturn 21B5 arrowdblleft 21D0 arrowdblup 21D1 arrowdblright 21D2 "
    "arrowdbldown 21D3 arrowdblboth 21D4 universal 2200 existential 2203 emptyset 2205 "
    "gradient 2207 element 2208 notelement 2209 suchthat 220B asteriskmath 2217 "
    "proportional 221D orthogonal 221F angle 2220 logicaland 2227 logicalor 2228 "
    "intersection 2229 union 222A therefore 2234 similar 223C congruent 2245 "
    "equivalence 2261 propersubset 2282 propersuperset 2283 notsubset 2284 reflexsubset 2286 "
    "reflexsuperset 2287 circleplus 2295 circlemultiply 2297 perpendicular 22A5 dotmath 22C5 "
    "integraltp 2320 integralbt 2321 angleleft 2329 angleright 232A spade 2660 club 2663 "
    "heart 2665 diamond 2666 registerserif AE registersans AE copyrightserif A9 "
    "copyrightsans A9 trademarkserif 2122 trademarksans 2122 ";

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

enum class EEncoding
{
    WinAnsi,
    Standard,
    MacRoman,
    Symbol // the symbol font's own: Greek letters, arrows and signs of mathematics
};

// The glyph names of the symbol font's own encoding, the codes 32 to 126 and then 160 to 255
// ("-" where the code has no glyph, or one that is a piece of a tall bracket or an arrow).
const char SymbolGlyphs[] =
    "space exclam universal numbersign existential percent ampersand suchthat parenleft "
    "parenright asteriskmath plus comma minus period slash zero one two three four five six "
    "seven eight nine colon semicolon less equal greater question congruent Alpha Beta Chi "
    "Delta Epsilon Phi Gamma Eta Iota theta1 Kappa Lambda Mu Nu Omicron Pi Theta Rho Sigma Tau "
    "Upsilon sigma1 Omega Xi Psi Zeta bracketleft therefore bracketright perpendicular "
    "underscore - alpha beta chi delta epsilon phi gamma eta iota phi1 kappa lambda mu nu "
    "omicron pi theta rho sigma tau upsilon omega1 omega xi psi zeta braceleft bar braceright "
    "similar "
    "Euro Upsilon1 minute lessequal fraction infinity florin club diamond heart spade "
    "arrowboth arrowleft arrowup arrowright arrowdown degree plusminus second greaterequal "
    "multiply proportional partialdiff bullet divide notequal equivalence approxequal ellipsis "
    "- - carriagereturn aleph Ifraktur Rfraktur weierstrass circlemultiply circleplus emptyset "
    "intersection union propersuperset reflexsuperset notsubset propersubset reflexsubset "
    "element notelement angle gradient registerserif copyrightserif trademarkserif product "
    "radical dotmath logicalnot logicaland logicalor arrowdblboth arrowdblleft arrowdblup "
    "arrowdblright arrowdbldown lozenge angleleft registersans copyrightsans trademarksans "
    "summation - - - - - - - - - - - angleright integral integraltp - integralbt - - - - - - - "
    "- - -";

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

// ---- Tokens and objects -----------------------------------------------------------------

bool IsWhite(unsigned char c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

bool IsDelimiter(unsigned char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

bool IsRegular(unsigned char c)
{
    return !IsWhite(c) && !IsDelimiter(c);
}

// Where ANeedle next stands in AHay from AFrom, or -1 (the C library's search, which is much
// faster than a general one over megabytes of binary stream data).
qsizetype Find(QByteArrayView AHay, const char* ANeedle, qsizetype AFrom = 0)
{
    const size_t needle = std::strlen(ANeedle);
    if (AFrom < 0 || AFrom > AHay.size() || size_t(AHay.size() - AFrom) < needle)
        return -1; // also where there is no text at all (whose data may be no address)
    const void* at = memmem(AHay.data() + AFrom, size_t(AHay.size() - AFrom), ANeedle, needle);
    return at ? static_cast<const char*>(at) - AHay.data() : -1;
}

// Where "obj" next stands in AHay from AFrom, or -1.
qsizetype FindObj(QByteArrayView AHay, qsizetype AFrom)
{
    const char* d = AHay.data();
    const qsizetype n = AHay.size();
    for (qsizetype k = AFrom + 2; k < n;) {
        const void* j = std::memchr(d + k, 'j', size_t(n - k));
        if (!j)
            return -1;
        k = static_cast<const char*>(j) - d;
        if (d[k - 1] == 'b' && d[k - 2] == 'o')
            return k - 2;
        ++k;
    }
    return -1;
}

// PDF numeric syntax: an optional sign, digits and at most one point.
bool ParseNumber(QByteArrayView T, double& AValue, bool& AInteger)
{
    qsizetype k = 0;
    bool negative = false;
    if (k < T.size() && (T[k] == '+' || T[k] == '-'))
        negative = T[k++] == '-';
    bool digits = false, dot = false;
    double v = 0, scale = 1;
    for (; k < T.size(); ++k) {
        const char c = T[k];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (dot) {
                scale /= 10;
                v += (c - '0') * scale;
            } else {
                v = v * 10 + (c - '0');
            }
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    AValue = negative ? -v : v;
    AInteger = !dot;
    return true;
}

enum class ETok
{
    End,
    Number,
    Name,
    String,
    ArrayOpen,
    ArrayClose,
    DictOpen,
    DictClose,
    Keyword,
    Other
};

// The tokens of PDF syntax, in a file or a content stream.
class TLexer
{
public:
    TLexer(const char* AData, qsizetype ASize, qsizetype APos = 0)
        : FData(reinterpret_cast<const unsigned char*>(AData)), FSize(ASize), FPos(APos)
    {}
    explicit TLexer(const QByteArray& AData, qsizetype APos = 0)
        : TLexer(AData.constData(), AData.size(), APos)
    {}

    ETok Next();
    qsizetype Pos() const { return FPos; }
    void SetPos(qsizetype APos) { FPos = APos; }
    qsizetype Size() const { return FSize; }
    const char* Data() const { return reinterpret_cast<const char*>(FData); }
    // The bytes of the last name (without its "/"), string or keyword.
    const QByteArray& Text() const { return FText; }
    double Number() const { return FNumber; }
    bool Integer() const { return FInteger; }
    // Moves past the data of an inline image, from just after its "ID" to after its "EI".
    void SkipInlineImage();

    // Readers of one string, on its "(" or "<"; they leave the position after it.
    void ReadLiteral();
    void ReadHex();

private:
    void ReadName();

    const unsigned char* FData;
    qsizetype FSize;
    qsizetype FPos;
    QByteArray FText;
    double FNumber = 0;
    bool FInteger = false;
};

ETok TLexer::Next()
{
    const unsigned char* d = FData;
    for (;;) {
        while (FPos < FSize && IsWhite(d[FPos]))
            ++FPos;
        if (FPos >= FSize)
            return ETok::End;
        if (d[FPos] != '%')
            break;
        while (FPos < FSize && d[FPos] != '\n' && d[FPos] != '\r')
            ++FPos;
    }
    const unsigned char c = d[FPos];
    switch (c) {
    case '(':
        ReadLiteral();
        return ETok::String;
    case '<':
        if (FPos + 1 < FSize && d[FPos + 1] == '<') {
            FPos += 2;
            return ETok::DictOpen;
        }
        ReadHex();
        return ETok::String;
    case '>':
        if (FPos + 1 < FSize && d[FPos + 1] == '>') {
            FPos += 2;
            return ETok::DictClose;
        }
        ++FPos;
        return ETok::Other;
    case '[':
        ++FPos;
        return ETok::ArrayOpen;
    case ']':
        ++FPos;
        return ETok::ArrayClose;
    case '/':
        ReadName();
        return ETok::Name;
    case ')':
    case '{':
    case '}':
        ++FPos;
        return ETok::Other;
    default:
        break;
    }
    const qsizetype start = FPos;
    while (FPos < FSize && IsRegular(d[FPos]))
        ++FPos;
    const QByteArrayView t(reinterpret_cast<const char*>(d) + start, FPos - start);
    if (ParseNumber(t, FNumber, FInteger))
        return ETok::Number;
    FText.resize(0);
    FText.append(t);
    return ETok::Keyword;
}

void TLexer::ReadName()
{
    ++FPos;
    FText.resize(0);
    while (FPos < FSize && IsRegular(FData[FPos])) {
        const unsigned char c = FData[FPos];
        if (c == '#' && FPos + 2 < FSize && HexValue(char(FData[FPos + 1])) >= 0 &&
            HexValue(char(FData[FPos + 2])) >= 0) {
            FText.append(
                char(HexValue(char(FData[FPos + 1])) * 16 + HexValue(char(FData[FPos + 2]))));
            FPos += 3;
        } else {
            FText.append(char(c));
            ++FPos;
        }
    }
}

// A literal string from its "(" to the ")" that balances it, escapes decoded; a line break
// written in it is a line feed, one after a backslash continues the string.
void TLexer::ReadLiteral()
{
    const unsigned char* r = FData;
    const qsizetype n = FSize;
    qsizetype i = FPos + 1;
    int depth = 0;
    FText.resize(0);
    while (i < n) {
        const unsigned char c = r[i];
        if (c == '\\') {
            if (i + 1 >= n) {
                i = n;
                break;
            }
            const unsigned char e = r[i + 1];
            i += 2;
            switch (e) {
            case 'n':
                FText.append('\n');
                break;
            case 'r':
                FText.append('\r');
                break;
            case 't':
                FText.append('\t');
                break;
            case 'b':
                FText.append('\b');
                break;
            case 'f':
                FText.append('\f');
                break;
            case '\r':
                if (i < n && r[i] == '\n')
                    ++i;
                break;
            case '\n':
                break;
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int k = 0; k < 2 && i < n && r[i] >= '0' && r[i] <= '7'; ++k, ++i)
                        value = value * 8 + (r[i] - '0');
                    FText.append(char(value & 0xFF));
                } else {
                    FText.append(char(e));
                }
            }
        } else if (c == '(') {
            ++depth;
            FText.append('(');
            ++i;
        } else if (c == ')') {
            ++i;
            if (depth == 0)
                break;
            --depth;
            FText.append(')');
        } else if (c == '\r') {
            FText.append('\n');
            ++i;
            if (i < n && r[i] == '\n')
                ++i;
        } else {
            FText.append(char(c));
            ++i;
        }
    }
    FPos = i;
}

// A hexadecimal string: its digits in pairs, anything else between them ignored. A last digit
// without its pair adds nothing.
void TLexer::ReadHex()
{
    qsizetype i = FPos + 1;
    int high = -1;
    FText.resize(0);
    while (i < FSize) {
        const unsigned char c = FData[i++];
        if (c == '>')
            break;
        const int digit = HexValue(char(c));
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            FText.append(char(high * 16 + digit));
            high = -1;
        }
    }
    FPos = i;
}

void TLexer::SkipInlineImage()
{
    // The data starts after one white-space byte and ends before "EI" standing alone.
    qsizetype i = FPos + 1;
    while (i + 1 < FSize) {
        if (FData[i] == 'E' && FData[i + 1] == 'I' && IsWhite(FData[i - 1]) &&
            (i + 2 >= FSize || IsWhite(FData[i + 2]) || IsDelimiter(FData[i + 2]))) {
            FPos = i + 2;
            return;
        }
        ++i;
    }
    FPos = FSize;
}

struct TObj
{
    enum EKind : unsigned char
    {
        Null,
        Bool,
        Number,
        Name,
        String,
        Array,
        Dict,
        Ref,
        Keyword
    };
    EKind Kind = Null;
    bool Integer = false;
    double Num = 0;          // a number, a boolean as 0 or 1, a reference's object number
    QByteArray Bytes;        // a name (without its "/"), a string, a keyword
    std::vector<TObj> Items; // an array; a dictionary's keys and values in turn
    // A dictionary followed by stream data: where the data lies in the file.
    qsizetype StreamBegin = -1, StreamEnd = -1;

    const TObj* Get(QByteArrayView AKey) const
    {
        if (Kind != Dict)
            return nullptr;
        for (size_t k = 0; k + 1 < Items.size(); k += 2) {
            if (Items[k].Bytes == AKey)
                return &Items[k + 1];
        }
        return nullptr;
    }
    bool IsName(QByteArrayView AName) const { return Kind == Name && Bytes == AName; }
    bool IsNumber() const { return Kind == Number; }
    bool IsStream() const { return Kind == Dict && StreamBegin >= 0; }
};

const TObj NullObj;

int ObjectNumber(double AValue)
{
    return AValue >= 0 && AValue <= INT_MAX ? int(AValue) : -1;
}

// One value whose first token ATok has just been read. With ARefs, "N G R" is a reference.
void ParseValue(TLexer& L, ETok ATok, TObj& AOut, int ADepth, bool ARefs)
{
    switch (ATok) {
    case ETok::Number:
        AOut.Kind = TObj::Number;
        AOut.Num = L.Number();
        AOut.Integer = L.Integer();
        if (ARefs && AOut.Integer && AOut.Num >= 0) {
            const qsizetype save = L.Pos();
            if (L.Next() == ETok::Number && L.Integer() && L.Next() == ETok::Keyword &&
                L.Text() == "R") {
                AOut.Kind = TObj::Ref;
                return;
            }
            L.SetPos(save);
        }
        return;
    case ETok::Name:
        AOut.Kind = TObj::Name;
        AOut.Bytes = L.Text();
        return;
    case ETok::String:
        AOut.Kind = TObj::String;
        AOut.Bytes = L.Text();
        return;
    case ETok::Keyword:
        if (L.Text() == "true" || L.Text() == "false") {
            AOut.Kind = TObj::Bool;
            AOut.Num = L.Text() == "true";
        } else if (L.Text() != "null") {
            AOut.Kind = TObj::Keyword;
            AOut.Bytes = L.Text();
        }
        return;
    case ETok::ArrayOpen:
        // Too deep: the items are read by the arrays around this one.
        if (ADepth >= MaxNesting)
            return;
        AOut.Kind = TObj::Array;
        for (;;) {
            const ETok t = L.Next();
            if (t == ETok::End || t == ETok::ArrayClose)
                break;
            if (t == ETok::DictClose || t == ETok::Other)
                continue;
            AOut.Items.emplace_back();
            ParseValue(L, t, AOut.Items.back(), ADepth + 1, ARefs);
        }
        return;
    case ETok::DictOpen:
        if (ADepth >= MaxNesting)
            return;
        AOut.Kind = TObj::Dict;
        for (;;) {
            ETok t = L.Next();
            if (t == ETok::End || t == ETok::DictClose)
                break;
            if (t != ETok::Name)
                continue; // not a key: skipped
            TObj key;
            key.Kind = TObj::Name;
            key.Bytes = L.Text();
            t = L.Next();
            if (t == ETok::End || t == ETok::DictClose)
                break;
            TObj value;
            ParseValue(L, t, value, ADepth + 1, ARefs);
            AOut.Items.push_back(std::move(key));
            AOut.Items.push_back(std::move(value));
        }
        return;
    default:
        return;
    }
}

// Inflates zlib data into at most ALimit bytes (what lies beyond is cut off). Data that ends
// before the stream does, or is damaged part way, gives what it holds up to there; false when
// the data is not a zlib stream, or damaged before it gives anything.
bool Inflate(const char* AData, qsizetype ASize, qsizetype ALimit, QByteArray& AOut)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData));
    zs.avail_in = uInt(ASize);
    qsizetype have = 0;
    AOut.resize(std::min<qsizetype>(ALimit, std::max<qsizetype>(ASize * 4, 4096)));
    bool ok = true;
    for (;;) {
        if (have == AOut.size()) {
            if (have >= ALimit)
                break;
            AOut.resize(std::min<qsizetype>(ALimit, AOut.size() * 2));
        }
        zs.next_out = reinterpret_cast<Bytef*>(AOut.data() + have);
        zs.avail_out = uInt(AOut.size() - have);
        const int ret = inflate(&zs, Z_NO_FLUSH);
        have = AOut.size() - zs.avail_out;
        if (ret == Z_STREAM_END)
            break;
        if (ret == Z_OK)
            continue;
        if (ret == Z_BUF_ERROR && zs.avail_in == 0)
            break; // the data ends early: what it held is kept
        if (ret == Z_BUF_ERROR && zs.avail_out == 0)
            continue;
        // Damaged data (or a wrong checksum at its end): what it gave up to the damage is kept;
        // data that is no zlib stream at all gives nothing.
        ok = have > 0;
        break;
    }
    inflateEnd(&zs);
    AOut.resize(ok ? have : 0);
    return ok;
}

// The bytes of data written in ASCII85 (after a "<~" some writers put first): groups of five
// characters for four bytes, "z" for four zero bytes, blanks between them ignored, up to "~>" or
// the end. A character outside the alphabet ends the data as damage does: what came before it
// is kept.
QByteArray DecodeASCII85(QByteArrayView AData)
{
    QByteArray out;
    out.reserve(AData.size() / 5 * 4 + 4);
    quint64 group = 0;
    int count = 0;
    auto put = [&](int ABytes) {
        for (int k = 0; k < ABytes; ++k)
            out.append(char((group >> (24 - 8 * k)) & 0xFF));
    };
    for (qsizetype k = AData.startsWith("<~") ? 2 : 0; k < AData.size(); ++k) {
        const auto c = uchar(AData[k]);
        if (IsWhite(c))
            continue;
        if (c == 'z' && count == 0) {
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u')
            break; // "~>", or damage
        group = group * 85 + (c - '!');
        if (++count == 5) {
            if (group > 0xFFFFFFFF)
                return out;
            put(4);
            group = 0;
            count = 0;
        }
    }
    // A last group of two to four characters stands for one to three bytes.
    if (count > 1) {
        for (int k = count; k < 5; ++k)
            group = group * 85 + 84;
        if (group <= 0xFFFFFFFF)
            put(count - 1);
    }
    return out;
}

// The bytes of data written in hexadecimal: pairs of digits, blanks between them ignored, up to
// ">" or the end (a last digit alone as if a zero followed it). Another character ends the data
// as damage does.
QByteArray DecodeASCIIHex(QByteArrayView AData)
{
    QByteArray out;
    out.reserve(AData.size() / 2 + 1);
    int high = -1;
    for (const char c : AData) {
        if (IsWhite(uchar(c)))
            continue;
        const int digit = HexValue(c);
        if (digit < 0)
            break; // ">", or damage
        if (high < 0) {
            high = digit;
        } else {
            out.append(char(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0)
        out.append(char(high * 16));
    return out;
}

// ---- The file ---------------------------------------------------------------------------

// The objects of a PDF file, found by scanning its bytes, and the data of its streams.
class TPDFFile
{
public:
    explicit TPDFFile(const QByteArray& ARaw);

    // A header and at least one object that can be read.
    bool IsPDF() const { return FIsPDF; }
    bool Encrypted() const { return FEncrypted; }
    const TObj* Root() const { return FRoot; }

    const TObj* Object(int ANum);
    // AObj, or the object it refers to; a missing object is the null object.
    const TObj& Resolve(const TObj* AObj);
    // The stream's data, decoded; false when it cannot be read (a filter other than Flate,
    // ASCII85 and hexadecimal, damaged data, or the file's budget of decoded bytes spent).
    bool StreamData(const TObj& AStream, QByteArray& AOut);
    // Calls AVisit for every object, in the order they stand in the file. The objects are read
    // for the call only: they are not kept.
    template <typename F> void ForEachObject(F AVisit);
    // The objects of type /Page or /Catalog, in the order they stand in the file.
    std::vector<int> ObjectsOfType(QByteArrayView AType);

private:
    struct TLoc
    {
        qsizetype Order;  // where the object (or its object stream) stands in the file
        int Stream;       // the object stream that holds it, or -1
        qsizetype Offset; // just after "obj" in the file, or in the stream's data
    };
    void ScanObjects();
    // Where the names /ObjStm, /XRef, /Page and /Catalog stand in the file (types of objects
    // that are looked for).
    void ScanNames();
    void IndexObjectStreams();
    void FindTrailer();
    bool ParseObject(const TLoc& ALoc, TObj& AOut);
    // The direct object that holds the byte at AOffset, or -1.
    int ObjectAt(qsizetype AOffset) const;

    const QByteArray& FRaw;
    std::unordered_map<int, TLoc> FLocs;
    std::vector<std::pair<qsizetype, int>> FDirect; // offsets of direct objects, in order
    std::vector<qsizetype> FObjStmNames, FXRefNames, FPageNames, FCatalogNames;
    std::unordered_map<int, std::unique_ptr<TObj>> FCache;
    std::unordered_map<int, QByteArray> FStreams; // decoded object streams
    std::unordered_set<int> FBusy;                // objects being read (a /Length loop)
    qsizetype FBudget = MaxDecodedBytes;
    bool FIsPDF = false;
    bool FEncrypted = false;
    const TObj* FRoot = nullptr;
    TObj FTrailer;
};

TPDFFile::TPDFFile(const QByteArray& ARaw) : FRaw(ARaw)
{
    if (Find(QByteArrayView(ARaw).first(std::min<qsizetype>(ARaw.size(), 1024)), "%PDF-") < 0)
        return;
    ScanObjects();
    ScanNames();
    if (!FObjStmNames.empty())
        IndexObjectStreams();
    for (const auto& [offset, num] : FDirect) {
        const TObj* o = Object(num);
        if (o && o->Kind != TObj::Null) {
            FIsPDF = true;
            break;
        }
    }
    if (FIsPDF)
        FindTrailer();
}

void TPDFFile::ScanObjects()
{
    // Every "N G obj" of the file; an object written again later (an update) replaces it.
    const char* d = FRaw.constData();
    const qsizetype n = FRaw.size();
    const QByteArrayView raw(FRaw);
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Found by their "j", which binary data holds far less often than the letters are in text.
    for (qsizetype k = FindObj(raw, 0); k >= 0; k = FindObj(raw, k + 3)) {
        const qsizetype after = k + 3;
        if (after < n && IsRegular(uchar(d[after])))
            continue;
        qsizetype j = k;
        if (j == 0 || !IsWhite(uchar(d[j - 1])))
            continue;
        while (j > 0 && IsWhite(uchar(d[j - 1])))
            --j;
        const qsizetype genEnd = j;
        while (j > 0 && digit(d[j - 1]))
            --j;
        if (j == genEnd || genEnd - j > 5 || j == 0 || !IsWhite(uchar(d[j - 1])))
            continue;
        while (j > 0 && IsWhite(uchar(d[j - 1])))
            --j;
        const qsizetype numEnd = j;
        while (j > 0 && digit(d[j - 1]))
            --j;
        if (j == numEnd || numEnd - j > 9 || (j > 0 && IsRegular(uchar(d[j - 1]))))
            continue;
        int num = 0;
        for (qsizetype p = j; p < numEnd; ++p)
            num = num * 10 + (d[p] - '0');
        FLocs[num] = TLoc{j, -1, after};
        FDirect.emplace_back(j, num);
    }
}

void TPDFFile::ScanNames()
{
    const char* d = FRaw.constData();
    const qsizetype n = FRaw.size();
    for (const char* p = d; (p = static_cast<const char*>(std::memchr(p, '/', size_t(d + n - p))));
         ++p) {
        const QByteArrayView rest(p + 1, d + n - p - 1);
        auto is = [&](QByteArrayView AName) {
            return rest.startsWith(AName) &&
                   (rest.size() == AName.size() || !IsRegular(uchar(rest[AName.size()])));
        };
        if (is("ObjStm"))
            FObjStmNames.push_back(p - d);
        else if (is("XRef"))
            FXRefNames.push_back(p - d);
        else if (is("Page"))
            FPageNames.push_back(p - d);
        else if (is("Catalog"))
            FCatalogNames.push_back(p - d);
    }
}

std::vector<int> TPDFFile::ObjectsOfType(QByteArrayView AType)
{
    // The direct objects that hold the name, and the objects of object streams.
    const std::vector<qsizetype>& names = AType == "Page" ? FPageNames : FCatalogNames;
    std::vector<std::pair<qsizetype, int>> found;
    for (qsizetype k : names) {
        const int num = ObjectAt(k);
        const auto loc = FLocs.find(num);
        if (loc != FLocs.end() && loc->second.Stream < 0 &&
            (found.empty() || found.back().second != num))
            found.emplace_back(loc->second.Order, num);
    }
    for (const auto& [num, loc] : FLocs) {
        if (loc.Stream >= 0)
            found.emplace_back(loc.Order, num);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<int> out;
    for (const auto& [order, num] : found) {
        const TObj* o = Object(num);
        if (o && Resolve(o->Get("Type")).IsName(AType))
            out.push_back(num);
    }
    return out;
}

int TPDFFile::ObjectAt(qsizetype AOffset) const
{
    auto it = std::upper_bound(FDirect.begin(), FDirect.end(), std::make_pair(AOffset, INT_MAX));
    if (it == FDirect.begin())
        return -1;
    return std::prev(it)->second;
}

void TPDFFile::IndexObjectStreams()
{
    // The objects held in object streams, each where its stream stands in the file.
    const QByteArrayView raw(FRaw);
    std::unordered_set<int> seen;
    for (qsizetype k : FObjStmNames) {
        const int num = ObjectAt(k);
        if (num < 0 || !seen.insert(num).second)
            continue;
        const auto loc = FLocs.find(num);
        if (loc == FLocs.end() || loc->second.Stream >= 0)
            continue;
        const TObj* stm = Object(num);
        if (!stm || !stm->IsStream() || !Resolve(stm->Get("Type")).IsName("ObjStm"))
            continue;
        QByteArray data;
        if (!StreamData(*stm, data))
            continue;
        const TObj& count = Resolve(stm->Get("N"));
        const TObj& first = Resolve(stm->Get("First"));
        if (!count.IsNumber() || !first.IsNumber() || first.Num < 0 || first.Num > data.size())
            continue;
        const qsizetype order = loc->second.Order;
        TLexer L(data);
        for (double m = 0; m < count.Num; ++m) {
            if (L.Next() != ETok::Number)
                break;
            const int member = ObjectNumber(L.Number());
            if (L.Next() != ETok::Number)
                break;
            const qsizetype offset = qsizetype(first.Num) + qsizetype(std::max(0.0, L.Number()));
            if (member < 0 || offset >= data.size())
                continue;
            const auto old = FLocs.find(member);
            if (old == FLocs.end() || old->second.Order < order)
                FLocs[member] = TLoc{order, num, offset};
        }
        FStreams.emplace(num, std::move(data));
    }
}

bool TPDFFile::ParseObject(const TLoc& ALoc, TObj& AOut)
{
    const bool inStream = ALoc.Stream >= 0;
    const QByteArray& data = inStream ? FStreams[ALoc.Stream] : FRaw;
    TLexer L(data, ALoc.Offset);
    const ETok t = L.Next();
    if (t == ETok::End)
        return false;
    ParseValue(L, t, AOut, 0, true);
    if (inStream || AOut.Kind != TObj::Dict)
        return true;
    const qsizetype save = L.Pos();
    if (L.Next() != ETok::Keyword || L.Text() != "stream") {
        L.SetPos(save);
        return true;
    }
    // The data starts after the end of the "stream" line.
    const char* d = FRaw.constData();
    const qsizetype n = FRaw.size();
    qsizetype begin = L.Pos();
    if (begin < n && d[begin] == '\r')
        ++begin;
    if (begin < n && d[begin] == '\n')
        ++begin;
    AOut.StreamBegin = begin;
    // Its length, if that is right (followed by "endstream"); otherwise up to "endstream".
    const TObj& length = Resolve(AOut.Get("Length"));
    if (length.IsNumber() && length.Num >= 0 && length.Num <= n - begin) {
        const qsizetype end = begin + qsizetype(length.Num);
        qsizetype p = end;
        while (p < n && IsWhite(uchar(d[p])))
            ++p;
        if (QByteArrayView(d + p, n - p).startsWith("endstream")) {
            AOut.StreamEnd = end;
            return true;
        }
    }
    qsizetype end = Find(FRaw, "endstream", begin);
    if (end < 0) {
        end = n; // cut off: the data goes to the end of what was read
    } else {
        if (end > begin && d[end - 1] == '\n')
            --end;
        if (end > begin && d[end - 1] == '\r')
            --end;
    }
    AOut.StreamEnd = end;
    return true;
}

const TObj* TPDFFile::Object(int ANum)
{
    const auto cached = FCache.find(ANum);
    if (cached != FCache.end())
        return cached->second.get();
    const auto loc = FLocs.find(ANum);
    if (loc == FLocs.end() || !FBusy.insert(ANum).second)
        return nullptr;
    auto obj = std::make_unique<TObj>();
    if (!ParseObject(loc->second, *obj))
        obj->Kind = TObj::Null;
    FBusy.erase(ANum);
    return FCache.emplace(ANum, std::move(obj)).first->second.get();
}

const TObj& TPDFFile::Resolve(const TObj* AObj)
{
    // References to references are followed a few steps at most.
    for (int k = 0; AObj && AObj->Kind == TObj::Ref && k < 8; ++k)
        AObj = Object(ObjectNumber(AObj->Num));
    return AObj && AObj->Kind != TObj::Ref ? *AObj : NullObj;
}

template <typename F> void TPDFFile::ForEachObject(F AVisit)
{
    std::vector<std::pair<qsizetype, int>> order;
    order.reserve(FLocs.size());
    for (const auto& [num, loc] : FLocs)
        order.emplace_back(loc.Order, num);
    std::sort(order.begin(), order.end());
    for (const auto& [at, num] : order) {
        const auto cached = FCache.find(num);
        if (cached != FCache.end()) {
            AVisit(num, *cached->second);
            continue;
        }
        TObj obj;
        if (FBusy.insert(num).second) {
            if (ParseObject(FLocs[num], obj))
                AVisit(num, obj);
            FBusy.erase(num);
        }
    }
}

void TPDFFile::FindTrailer()
{
    // The last trailer that names the catalog; files with cross-reference streams carry the
    // same entries in those streams' dictionaries. Any of them naming an encryption means the
    // strings and streams cannot be read.
    const QByteArrayView raw(FRaw);
    for (qsizetype k = Find(raw, "trailer"); k >= 0; k = Find(raw, "trailer", k + 7)) {
        TLexer L(FRaw, k + 7);
        const ETok t = L.Next();
        if (t != ETok::DictOpen)
            continue;
        TObj dict;
        ParseValue(L, t, dict, 0, true);
        if (dict.Get("Encrypt"))
            FEncrypted = true;
        if (dict.Get("Root"))
            FTrailer = std::move(dict);
    }
    // Cross-reference streams: the direct objects that hold "/XRef", in file order.
    std::vector<int> xrefs;
    for (qsizetype k : FXRefNames) {
        const int num = ObjectAt(k);
        if (num >= 0 && (xrefs.empty() || xrefs.back() != num))
            xrefs.push_back(num);
    }
    const bool haveRoot = FTrailer.Get("Root") != nullptr;
    for (int num : xrefs) {
        const TObj* x = Object(num);
        if (!x || !Resolve(x->Get("Type")).IsName("XRef"))
            continue;
        if (x->Get("Encrypt"))
            FEncrypted = true;
        if (!haveRoot && x->Get("Root")) {
            FTrailer = *x;
            FTrailer.StreamBegin = FTrailer.StreamEnd = -1;
        }
    }
    const TObj& root = Resolve(FTrailer.Get("Root"));
    if (root.Kind == TObj::Dict) {
        FRoot = &root;
        return;
    }
    // No trailer names it (the end of the file is lost): the last catalog in the file.
    const std::vector<int> catalogs = ObjectsOfType("Catalog");
    if (!catalogs.empty())
        FRoot = Object(catalogs.back());
}

bool TPDFFile::StreamData(const TObj& AStream, QByteArray& AOut)
{
    AOut.clear();
    if (!AStream.IsStream() || FBudget <= 0)
        return false;
    const TObj& filter = Resolve(AStream.Get("Filter"));
    std::vector<const TObj*> filters;
    if (filter.Kind == TObj::Name)
        filters.push_back(&filter);
    else if (filter.Kind == TObj::Array)
        for (const TObj& f : filter.Items)
            filters.push_back(&Resolve(&f));
    else if (filter.Kind != TObj::Null)
        return false;
    auto isFlate = [](const TObj* AFilter) {
        return AFilter->IsName("FlateDecode") || AFilter->IsName("Fl");
    };
    auto isASCII85 = [](const TObj* AFilter) {
        return AFilter->IsName("ASCII85Decode") || AFilter->IsName("A85");
    };
    auto isASCIIHex = [](const TObj* AFilter) {
        return AFilter->IsName("ASCIIHexDecode") || AFilter->IsName("AHx");
    };
    for (const TObj* f : filters) {
        if (!isFlate(f) && !isASCII85(f) && !isASCIIHex(f))
            return false;
    }
    // Predictors serve image and cross-reference data, not text; such a stream is not read.
    auto predicted = [&](const TObj& AParms) {
        const TObj& p = Resolve(AParms.Get("Predictor"));
        return p.IsNumber() && p.Num > 1;
    };
    const TObj& parms = Resolve(AStream.Get("DecodeParms"));
    if (predicted(parms))
        return false;
    for (const TObj& p : parms.Items) {
        if (parms.Kind == TObj::Array && predicted(Resolve(&p)))
            return false;
    }
    const qsizetype size = AStream.StreamEnd - AStream.StreamBegin;
    QByteArray data =
        QByteArray::fromRawData(FRaw.constData() + AStream.StreamBegin, std::min(size, FBudget));
    for (const TObj* f : filters) {
        QByteArray out;
        if (isASCII85(f)) {
            out = DecodeASCII85(data);
        } else if (isASCIIHex(f)) {
            out = DecodeASCIIHex(data);
        } else if (!Inflate(data.constData(), data.size(), std::min(MaxStreamBytes, FBudget),
                            out)) {
            FBudget -= out.size();
            return false;
        }
        data = std::move(out);
    }
    FBudget -= data.size();
    AOut = std::move(data);
    return true;
}

// ---- Fonts ------------------------------------------------------------------------------

// The text of the codes of a ToUnicode map.
class TUnicodeMap
{
public:
    void Parse(const QByteArray& AData);
    bool Find(uint32_t ACode, QString& AOut) const;

private:
    struct TRange
    {
        uint32_t Lo, Hi;
        QString Base;              // for Lo; each next code adds one to its last unit
        std::vector<QString> Each; // or a text for each code
    };
    static uint32_t Code(const QByteArray& ABytes);
    static QString Utf16(const QByteArray& ABytes);

    std::unordered_map<uint32_t, QString> FChars;
    std::vector<TRange> FRanges; // by Lo
};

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

struct TFont
{
    bool TwoByte = false;            // a composite font: codes of two bytes
    std::array<QString, 256> Simple; // the text of each one-byte code
    std::array<float, 256> Widths;   // in glyph units; negative where the font gives none
    double Scale = 0.001;            // glyph units to text space
    double Missing = 500;
    std::shared_ptr<TUnicodeMap> ToUnicode;
    struct TWidthRange
    {
        uint32_t Lo, Hi;
        double Width;
    };
    std::vector<TWidthRange> CIDWidths; // by Lo
    double DefaultCIDWidth = 1000;

    // A font of symbols: its private-use codes are read as its symbols.
    ESymbolFont Symbols = ESymbolFont::None;
    // The word processor's own font of symbols, which draws text of the symbol font in its
    // stead: its map gives the symbol font's codes, letters and Latin characters it has no
    // glyph for, as the characters they stand for there (the letter "a" for alpha).
    bool StandsInForSymbol = false;

    TFont() { Widths.fill(-1); }
    void Text(uint32_t ACode, QString& AOut) const
    {
        const qsizetype from = AOut.size();
        if (!ToUnicode || !ToUnicode->Find(ACode, AOut)) {
            if (!TwoByte && ACode < 256)
                AOut += Simple[ACode];
        }
        if (Symbols == ESymbolFont::None)
            return;
        if (StandsInForSymbol)
            ReadSymbolCodes(AOut, from);
        for (qsizetype k = from; k < AOut.size(); ++k) {
            if (IsPrivateSymbolCode(AOut[k].unicode())) {
                const QString symbol = PrivateSymbolChar(AOut[k].unicode(), Symbols);
                AOut.replace(k, 1, symbol);
                k += symbol.size() - 1;
            }
        }
    }
    static void ReadSymbolCodes(QString& AText, qsizetype AFrom)
    {
        // The Latin characters the word processor's font of symbols has glyphs for.
        static const char16_t own[] = {0xA2, 0xA4, 0xA5, 0xA7, 0xA8, 0xA9, 0xAB, 0xAC, 0xAD, 0xAE,
                                       0xAF, 0xB0, 0xB1, 0xB4, 0xB6, 0xBB, 0xBF, 0xD7, 0xF7};
        for (qsizetype k = AFrom; k < AText.size(); ++k) {
            const char16_t c = AText[k].unicode();
            const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
            const bool latin = c >= 0xA0 && c <= 0xFF &&
                               std::find(std::begin(own), std::end(own), c) == std::end(own);
            if (!letter && !latin)
                continue;
            const QString symbol = SymbolFontChar(uchar(c));
            if (!symbol.isEmpty()) {
                AText.replace(k, 1, symbol);
                k += symbol.size() - 1;
            }
        }
    }
    double Width(uint32_t ACode) const
    {
        if (!TwoByte)
            return ACode < 256 && Widths[ACode] >= 0 ? Widths[ACode] : Missing;
        auto it = std::upper_bound(CIDWidths.begin(), CIDWidths.end(), ACode,
                                   [](uint32_t A, const TWidthRange& R) { return A < R.Lo; });
        if (it != CIDWidths.begin() && ACode <= std::prev(it)->Hi)
            return std::prev(it)->Width;
        return DefaultCIDWidth;
    }
    void SetEncoding(EEncoding AEncoding)
    {
        if (AEncoding == EEncoding::Symbol) {
            for (int c = 0; c < 256; ++c)
                Simple[c] = SymbolFontChar(uchar(c));
            return;
        }
        for (int c = 0; c < 256; ++c) {
            const char16_t ch = EncodedChar(AEncoding, uchar(c));
            Simple[c] = ch ? Normal(QStringView(&ch, 1)) : QString();
        }
    }
};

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

// The widths of the glyphs of the standard Latin fonts (which a PDF may use without giving
// their widths), in thousandths of an em, for the codes 32 to 255 of the Latin text encoding
// (code page 1252); 0 where it has no character.
const unsigned short TimesRomanWidths[224] = {
    250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564,  250, 333, 250, 278,  500, 500,
    500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564,  564, 444, 921, 722,  667, 667,
    722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722,  556, 722, 667, 556,  611, 722,
    722, 944, 722, 722, 611, 333, 278, 333, 469, 500, 333, 444,  500, 444, 500, 444,  333, 500,
    500, 278, 278, 500, 278, 778, 500, 500, 500, 500, 333, 389,  278, 500, 500, 722,  500, 500,
    444, 480, 200, 480, 541, 0,   500, 0,   333, 500, 444, 1000, 500, 500, 333, 1000, 556, 333,
    889, 0,   611, 0,   0,   333, 333, 444, 444, 350, 500, 1000, 333, 980, 389, 333,  722, 0,
    444, 722, 250, 333, 500, 500, 500, 500, 200, 500, 333, 760,  276, 500, 564, 333,  760, 333,
    400, 564, 300, 300, 333, 500, 453, 250, 333, 300, 310, 500,  750, 750, 750, 444,  722, 722,
    722, 722, 722, 722, 889, 667, 611, 611, 611, 611, 333, 333,  333, 333, 722, 722,  722, 722,
    722, 722, 722, 564, 722, 722, 722, 722, 722, 722, 556, 500,  444, 444, 444, 444,  444, 444,
    667, 444, 444, 444, 444, 444, 278, 278, 278, 278, 500, 500,  500, 500, 500, 500,  500, 564,
    500, 500, 500, 500, 500, 500, 500, 500};
const unsigned short TimesBoldWidths[224] = {
    250,  333,  555, 500, 500,  1000, 833, 278, 333, 333, 500, 570,  250, 333,  250, 278,  500, 500,
    500,  500,  500, 500, 500,  500,  500, 500, 333, 333, 570, 570,  570, 500,  930, 722,  667, 722,
    722,  667,  611, 778, 778,  389,  500, 778, 667, 944, 722, 778,  611, 778,  722, 556,  667, 722,
    722,  1000, 722, 722, 667,  333,  278, 333, 581, 500, 333, 500,  556, 444,  556, 444,  333, 500,
    556,  278,  333, 556, 278,  833,  556, 500, 556, 556, 444, 389,  333, 556,  500, 722,  500, 500,
    444,  394,  220, 394, 520,  0,    500, 0,   333, 500, 500, 1000, 500, 500,  333, 1000, 556, 333,
    1000, 0,    667, 0,   0,    333,  333, 500, 500, 350, 500, 1000, 333, 1000, 389, 333,  722, 0,
    444,  722,  250, 333, 500,  500,  500, 500, 220, 500, 333, 747,  300, 500,  570, 333,  747, 333,
    400,  570,  300, 300, 333,  556,  540, 250, 333, 300, 330, 500,  750, 750,  750, 500,  722, 722,
    722,  722,  722, 722, 1000, 722,  667, 667, 667, 667, 389, 389,  389, 389,  722, 722,  778, 778,
    778,  778,  778, 570, 778,  722,  722, 722, 722, 722, 611, 556,  500, 500,  500, 500,  500, 500,
    722,  444,  444, 444, 444,  444,  278, 278, 278, 278, 500, 556,  500, 500,  500, 500,  500, 570,
    500,  556,  556, 556, 556,  500,  556, 500};
const unsigned short TimesItalicWidths[224] = {
    250, 333, 420, 500, 500, 833, 778, 214, 333, 333, 500,  675, 250, 333, 250, 278, 500, 500, 500,
    500, 500, 500, 500, 500, 500, 500, 333, 333, 675, 675,  675, 500, 920, 611, 611, 667, 722, 611,
    611, 722, 722, 333, 444, 667, 556, 833, 667, 722, 611,  722, 611, 500, 556, 722, 611, 833, 611,
    556, 556, 389, 278, 389, 422, 500, 333, 500, 500, 444,  500, 444, 278, 500, 500, 278, 278, 444,
    278, 722, 500, 500, 500, 500, 389, 389, 278, 500, 444,  667, 444, 444, 389, 400, 275, 400, 541,
    0,   500, 0,   333, 500, 556, 889, 500, 500, 333, 1000, 500, 333, 944, 0,   556, 0,   0,   333,
    333, 556, 556, 350, 500, 889, 333, 980, 389, 333, 667,  0,   389, 556, 250, 389, 500, 500, 500,
    500, 275, 500, 333, 760, 276, 500, 675, 333, 760, 333,  400, 675, 300, 300, 333, 500, 523, 250,
    333, 300, 310, 500, 750, 750, 750, 500, 611, 611, 611,  611, 611, 611, 889, 667, 611, 611, 611,
    611, 333, 333, 333, 333, 722, 667, 722, 722, 722, 722,  722, 675, 722, 722, 722, 722, 722, 556,
    611, 500, 500, 500, 500, 500, 500, 500, 667, 444, 444,  444, 444, 444, 278, 278, 278, 278, 500,
    500, 500, 500, 500, 500, 500, 675, 500, 500, 500, 500,  500, 444, 500, 444};
const unsigned short TimesBoldItalicWidths[224] = {
    250, 389, 555, 500, 500, 833, 778, 278, 333, 333, 500, 570,  250, 333,  250, 278,  500, 500,
    500, 500, 500, 500, 500, 500, 500, 500, 333, 333, 570, 570,  570, 500,  832, 667,  667, 667,
    722, 667, 667, 722, 778, 389, 500, 667, 611, 889, 722, 722,  611, 722,  667, 556,  611, 722,
    667, 889, 667, 611, 611, 333, 278, 333, 570, 500, 333, 500,  500, 444,  500, 444,  333, 500,
    556, 278, 278, 500, 278, 778, 556, 500, 500, 500, 389, 389,  278, 556,  444, 667,  500, 444,
    389, 348, 220, 348, 570, 0,   500, 0,   333, 500, 500, 1000, 500, 500,  333, 1000, 556, 333,
    944, 0,   611, 0,   0,   333, 333, 500, 500, 350, 500, 1000, 333, 1000, 389, 333,  722, 0,
    389, 611, 250, 389, 500, 500, 500, 500, 220, 500, 333, 747,  266, 500,  606, 333,  747, 333,
    400, 570, 300, 300, 333, 576, 500, 250, 333, 300, 300, 500,  750, 750,  750, 500,  667, 667,
    667, 667, 667, 667, 944, 667, 667, 667, 667, 667, 389, 389,  389, 389,  722, 722,  722, 722,
    722, 722, 722, 570, 722, 722, 722, 722, 722, 611, 611, 500,  500, 500,  500, 500,  500, 500,
    722, 444, 444, 444, 444, 444, 278, 278, 278, 278, 500, 556,  500, 500,  500, 500,  500, 570,
    500, 556, 556, 556, 556, 444, 500, 444};
const unsigned short HelveticaWidths[224] = {
    278,  278, 355, 556, 556,  889, 667, 191, 333, 333, 389, 584,  278, 333,  278,  278,  556, 556,
    556,  556, 556, 556, 556,  556, 556, 556, 278, 278, 584, 584,  584, 556,  1015, 667,  667, 722,
    722,  667, 611, 778, 722,  278, 500, 667, 556, 833, 722, 778,  667, 778,  722,  667,  611, 722,
    667,  944, 667, 667, 611,  278, 278, 278, 469, 556, 333, 556,  556, 500,  556,  556,  278, 556,
    556,  222, 222, 500, 222,  833, 556, 556, 556, 556, 333, 500,  278, 556,  500,  722,  500, 500,
    500,  334, 260, 334, 584,  0,   556, 0,   222, 556, 333, 1000, 556, 556,  333,  1000, 667, 333,
    1000, 0,   611, 0,   0,    222, 222, 333, 333, 350, 556, 1000, 333, 1000, 500,  333,  944, 0,
    500,  667, 278, 333, 556,  556, 556, 556, 260, 556, 333, 737,  370, 556,  584,  333,  737, 333,
    400,  584, 333, 333, 333,  556, 537, 278, 333, 333, 365, 556,  834, 834,  834,  611,  667, 667,
    667,  667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278,  278, 278,  722,  722,  778, 778,
    778,  778, 778, 584, 778,  722, 722, 722, 722, 667, 667, 611,  556, 556,  556,  556,  556, 556,
    889,  500, 556, 556, 556,  556, 278, 278, 278, 278, 556, 556,  556, 556,  556,  556,  556, 584,
    611,  556, 556, 556, 556,  500, 556, 500};
const unsigned short HelveticaBoldWidths[224] = {
    278,  333, 474, 556, 556,  889, 722, 238, 333, 333, 389, 584,  278, 333,  278, 278,  556, 556,
    556,  556, 556, 556, 556,  556, 556, 556, 333, 333, 584, 584,  584, 611,  975, 722,  722, 722,
    722,  667, 611, 778, 722,  278, 556, 722, 611, 833, 722, 778,  667, 778,  722, 667,  611, 722,
    667,  944, 667, 667, 611,  333, 278, 333, 584, 556, 333, 556,  611, 556,  611, 556,  333, 611,
    611,  278, 278, 556, 278,  889, 611, 611, 611, 611, 389, 556,  333, 611,  556, 778,  556, 556,
    500,  389, 280, 389, 584,  0,   556, 0,   278, 556, 500, 1000, 556, 556,  333, 1000, 667, 333,
    1000, 0,   611, 0,   0,    278, 278, 500, 500, 350, 556, 1000, 333, 1000, 556, 333,  944, 0,
    500,  667, 278, 333, 556,  556, 556, 556, 280, 556, 333, 737,  370, 556,  584, 333,  737, 333,
    400,  584, 333, 333, 333,  611, 556, 278, 333, 333, 365, 556,  834, 834,  834, 611,  722, 722,
    722,  722, 722, 722, 1000, 722, 667, 667, 667, 667, 278, 278,  278, 278,  722, 722,  778, 778,
    778,  778, 778, 584, 778,  722, 722, 722, 722, 667, 667, 611,  556, 556,  556, 556,  556, 556,
    889,  556, 556, 556, 556,  556, 278, 278, 278, 278, 611, 611,  611, 611,  611, 611,  611, 584,
    611,  611, 611, 611, 611,  556, 611, 556};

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

// ---- Right-to-left text -----------------------------------------------------------------

// A page draws the letters of a right-to-left run from left to right, last letter first: the
// text of a line is read from its drawing order back into its reading order by the inverse of
// the reordering that drawing does (numbers and Latin words inside such a run are drawn left to
// right, and stay so).

// What a character is to the reordering: a letter of either direction, a digit (European or
// Arabic), a separator or sign that may belong to a number, or neutral.
enum class EBidi : unsigned char
{
    L,
    R,
    EN,
    AN,
    CS,
    ES,
    ET,
    N
};

EBidi BidiClass(char32_t AChar)
{
    switch (QChar::direction(AChar)) {
    case QChar::DirL:
        return EBidi::L;
    case QChar::DirR:
    case QChar::DirAL:
        return EBidi::R;
    case QChar::DirEN:
        return EBidi::EN;
    case QChar::DirAN:
        return EBidi::AN;
    case QChar::DirCS:
        return EBidi::CS;
    case QChar::DirES:
        return EBidi::ES;
    case QChar::DirET:
        return EBidi::ET;
    default:
        return EBidi::N;
    }
}

// The character at AAt (both halves of a surrogate pair).
char32_t CodePointAt(QStringView S, qsizetype AAt)
{
    const char16_t c = S[AAt].unicode();
    if (QChar::isHighSurrogate(c) && AAt + 1 < S.size() && S[AAt + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, S[AAt + 1].unicode());
    return c;
}

// Whether S holds a letter of a right-to-left script (all of which lie above U+0590).
bool HoldsRightToLeft(QStringView S)
{
    for (qsizetype k = 0; k < S.size(); ++k) {
        if (S[k].unicode() >= 0x590 && BidiClass(CodePointAt(S, k)) == EBidi::R)
            return true;
    }
    return false;
}

// The characters of S, each a view of one or two (a surrogate pair) units.
std::vector<QStringView> Characters(QStringView S)
{
    std::vector<QStringView> out;
    out.reserve(size_t(S.size()));
    for (qsizetype k = 0; k < S.size();) {
        const qsizetype size = QChar::requiresSurrogates(CodePointAt(S, k)) ? 2 : 1;
        out.push_back(S.sliced(k, size));
        k += size;
    }
    return out;
}

bool IsMarkAt(QStringView S, qsizetype AAt)
{
    return QChar::isMark(CodePointAt(S, AAt));
}

// A text given in reading order (the several characters of one glyph, the text that marked
// content gives its glyphs) as a right-to-left run draws it, so that reading the line back gives
// it in reading order: turned where it holds right-to-left letters, or only marks (which may sit
// on such a letter).
QString DrawingOrder(const QString& S)
{
    bool marks = true;
    for (qsizetype k = 0; k < S.size() && marks; ++k)
        marks = IsMarkAt(S, k) || QChar::isLowSurrogate(S[k].unicode());
    if (!marks && !HoldsRightToLeft(S))
        return S;
    const std::vector<QStringView> chars = Characters(S);
    QString out;
    out.reserve(S.size());
    for (auto it = chars.rbegin(); it != chars.rend(); ++it)
        out.append(*it);
    return out;
}

// The reading order of a text in drawing order (from left to right). Its direction is that of
// its letters at both ends, or of most of its letters where the ends differ. A mark goes with
// the right-to-left letter drawn after it (as a right-to-left run draws a letter's marks before
// it), else with what stands before it. Digits with the separators and signs between and around
// them make numbers; a number goes with the letters around it (with those of its text's
// direction where it stands between letters of both).
QString ReadingOrder(QStringView AText)
{
    if (!HoldsRightToLeft(AText))
        return AText.toString();
    const std::vector<QStringView> units = Characters(AText);
    const size_t n = units.size();
    std::vector<EBidi> cls(n);
    std::vector<bool> mark(n);
    for (size_t k = 0; k < n; ++k) {
        mark[k] = IsMarkAt(units[k], 0);
        cls[k] = BidiClass(CodePointAt(units[k], 0));
    }
    for (size_t k = 0; k < n; ++k) {
        if (!mark[k])
            continue;
        size_t base = k;
        while (base < n && mark[base])
            ++base;
        cls[k] = base < n && cls[base] == EBidi::R ? EBidi::R : k > 0 ? cls[k - 1] : EBidi::N;
    }
    int letters[2] = {0, 0};
    EBidi first = EBidi::N, last = EBidi::N;
    for (size_t k = 0; k < n; ++k) {
        if (cls[k] == EBidi::L || cls[k] == EBidi::R) {
            ++letters[cls[k] == EBidi::R];
            if (first == EBidi::N)
                first = cls[k];
            last = cls[k];
        }
    }
    const bool rtl = first == last ? first == EBidi::R : letters[1] > letters[0];
    const EBidi base = rtl ? EBidi::R : EBidi::L;
    // Numbers: a separator between two digits of a kind, and signs beside digits, are part of
    // the number; other separators and signs are neutral.
    for (size_t k = 1; k + 1 < n; ++k) {
        const EBidi before = cls[k - 1], after = cls[k + 1];
        if ((cls[k] == EBidi::CS && before == after &&
             (before == EBidi::EN || before == EBidi::AN)) ||
            (cls[k] == EBidi::ES && before == EBidi::EN && after == EBidi::EN))
            cls[k] = before;
    }
    for (size_t k = 0; k < n; ++k) {
        if (cls[k] != EBidi::ET)
            continue;
        size_t end = k;
        while (end < n && cls[end] == EBidi::ET)
            ++end;
        const bool number =
            (k > 0 && cls[k - 1] == EBidi::EN) || (end < n && cls[end] == EBidi::EN);
        for (; k < end; ++k)
            cls[k] = number ? EBidi::EN : EBidi::N;
        --k;
    }
    for (EBidi& c : cls) {
        if (c == EBidi::CS || c == EBidi::ES || c == EBidi::ET)
            c = EBidi::N;
    }
    // The letters nearest to each character on either side; N at the ends.
    std::vector<EBidi> leftLetter(n, EBidi::N), rightLetter(n, EBidi::N);
    for (size_t k = 1; k < n; ++k) {
        const EBidi c = cls[k - 1];
        leftLetter[k] = c == EBidi::L || c == EBidi::R ? c : leftLetter[k - 1];
    }
    for (size_t k = n; k > 1; --k) {
        const EBidi c = cls[k - 1];
        rightLetter[k - 2] = c == EBidi::L || c == EBidi::R ? c : rightLetter[k - 1];
    }
    // European digits among left-to-right letters only are part of their text; among
    // right-to-left ones (or letters of both, in a right-to-left text) a number of their own.
    for (size_t k = 0; k < n; ++k) {
        if (cls[k] != EBidi::EN)
            continue;
        size_t end = k;
        while (end < n && cls[end] == EBidi::EN)
            ++end;
        const EBidi left = leftLetter[k], right = rightLetter[end - 1];
        const bool letterR = left == EBidi::R || right == EBidi::R;
        const bool letterL = left == EBidi::L || right == EBidi::L;
        if (!letterR || (letterL && !rtl)) {
            for (size_t j = k; j < end; ++j)
                cls[j] = EBidi::L;
        }
        k = end - 1;
    }
    // Neutrals take the direction of what stands on both sides of them, if it is the same
    // (a number among right-to-left text counts as right-to-left), else the text's.
    auto direction = [&](EBidi c) {
        return c == EBidi::L ? EBidi::L : c == EBidi::N ? base : EBidi::R;
    };
    for (size_t k = 0; k < n; ++k) {
        if (cls[k] != EBidi::N)
            continue;
        size_t end = k;
        while (end < n && cls[end] == EBidi::N)
            ++end;
        const EBidi left = direction(k > 0 ? cls[k - 1] : EBidi::N);
        const EBidi right = direction(end < n ? cls[end] : EBidi::N);
        const EBidi d = left == right ? left : base;
        for (size_t j = k; j < end; ++j)
            cls[j] = d == EBidi::L ? EBidi::L : EBidi::R;
        k = end - 1;
    }
    // The levels of the reordering: right-to-left text at odd levels, left-to-right text and
    // numbers inside it at even ones above.
    std::vector<int> level(n);
    int top = 0;
    for (size_t k = 0; k < n; ++k) {
        level[k] = cls[k] == EBidi::R ? 1 : cls[k] == EBidi::L ? (rtl ? 2 : 0) : 2;
        top = std::max(top, level[k]);
    }
    // Drawing turned every run at a level or above, from the highest level down; turning the
    // same runs again undoes it.
    std::vector<size_t> order(n);
    for (size_t k = 0; k < n; ++k)
        order[k] = k;
    for (int at = top; at >= 1; --at) {
        for (size_t k = 0; k < n;) {
            if (level[order[k]] < at) {
                ++k;
                continue;
            }
            size_t end = k;
            while (end < n && level[order[end]] >= at)
                ++end;
            std::reverse(order.begin() + ptrdiff_t(k), order.begin() + ptrdiff_t(end));
            k = end;
        }
    }
    QString out;
    out.reserve(AText.size());
    for (size_t k : order)
        out.append(units[k]);
    return out;
}

// ---- Layout -----------------------------------------------------------------------------

// Gathers the strings of the pages into lines, and the lines into paragraphs.
class TLayout
{
public:
    // A string shown from AStart to AEnd (user space) in the direction (AUx, AUy), with the
    // font size ASize in user space.
    void Add(const QString& AText, double AStartX, double AStartY, double AEndX, double AEndY,
             double AUx, double AUy, double ASize);
    // The page ends: the next string starts a line of its own.
    void EndPage() { ++FPage; }
    // No more text is kept.
    bool Full() const { return FFull; }
    // The paragraphs of all the lines; "" when there is no text.
    QString Html();

private:
    // Strings of the last line shown one after another, each going on from where the one before
    // it ended: where their text stands in the line's text, and where they start and end along
    // the line.
    struct TPiece
    {
        qsizetype At, Size;
        double From, To;
    };
    struct TLine
    {
        QString Text;
        double Cross; // the baseline: across the direction of the text
        double End;   // where the text ends, along it
        double Size;  // the largest font size on the line
        double Ux, Uy;
        int Page;
    };
    // Whether AB follows AA on its page in the same direction, and the step down between them.
    static bool Follows(const TLine& AA, const TLine& AB, double& AStep)
    {
        AStep = AA.Cross - AB.Cross;
        return AA.Page == AB.Page && AA.Ux * AB.Ux + AA.Uy * AB.Uy > 0.99;
    }
    // The last line is complete: right-to-left text in it is put in reading order.
    void EndLine();

    std::vector<TLine> FLines;
    std::vector<TPiece> FPieces; // those of the last line, in the order they were shown
    bool FRightToLeft = false;   // the last line holds right-to-left letters
    qsizetype FChars = 0;
    int FPage = 0;
    bool FFull = false;
};

bool IsBlankText(const QString& S)
{
    return std::all_of(S.begin(), S.end(), [](QChar c) { return c == u' '; });
}

// The combining form of an accent that a font has as a glyph of its own; 0 for another
// character.
char16_t CombiningAccent(QChar AChar)
{
    switch (AChar.unicode()) {
    case 0x0060:
        return 0x0300; // grave
    case 0x00B4:
        return 0x0301; // acute
    case 0x02C6:
        return 0x0302; // circumflex
    case 0x02DC:
        return 0x0303; // tilde
    case 0x00AF:
        return 0x0304; // macron
    case 0x02D8:
        return 0x0306; // breve
    case 0x02D9:
        return 0x0307; // dot
    case 0x00A8:
        return 0x0308; // dieresis
    case 0x02DA:
        return 0x030A; // ring
    case 0x02DD:
        return 0x030B; // double acute
    case 0x02C7:
        return 0x030C; // caron
    case 0x00B8:
        return 0x0327; // cedilla
    case 0x02DB:
        return 0x0328; // ogonek
    default:
        return 0;
    }
}

// ALine's last letter with the accent AAccent, composed where Unicode has the letter so.
void AddAccent(QString& ALine, char16_t AAccent)
{
    qsizetype base = ALine.size() - 1;
    while (base > 0 && ALine[base].isMark())
        --base;
    const QString letter =
        (ALine.sliced(base) + QChar(AAccent)).normalized(QString::NormalizationForm_C);
    ALine.truncate(base);
    ALine.append(letter);
}

// A typesetter makes a letter its font lacks of the letter and an accent drawn over it, one
// of them moved back over the other: APiece, drawn back over the end of ALine, joins it so
// when one of the two is an accent and the other a letter. False when it is not so.
bool JoinAccent(QString& ALine, const QString& APiece)
{
    if (ALine.isEmpty() || APiece.isEmpty())
        return false;
    const QChar last = ALine.back();
    if (const char16_t accent = CombiningAccent(APiece[0]); accent && last.isLetter()) {
        AddAccent(ALine, accent);
        ALine.append(QStringView(APiece).sliced(1));
        return true;
    }
    if (const char16_t accent = CombiningAccent(last);
        accent && APiece[0].isLetter() && !APiece[0].isSurrogate()) {
        ALine.chop(1);
        ALine.append(APiece[0]);
        AddAccent(ALine, accent);
        ALine.append(QStringView(APiece).sliced(1));
        return true;
    }
    return false;
}

void TLayout::Add(const QString& AText, double AStartX, double AStartY, double AEndX, double AEndY,
                  double AUx, double AUy, double ASize)
{
    if (AText.isEmpty() || FFull)
        return;
    FChars += AText.size();
    if (FChars >= MaxTextChars) {
        FFull = true;
        return;
    }
    const double along = AStartX * AUx + AStartY * AUy;
    const double cross = AStartY * AUx - AStartX * AUy;
    const double end = AEndX * AUx + AEndY * AUy;
    const bool blank = IsBlankText(AText);
    if (!FLines.empty() && FLines.back().Page == FPage) {
        TLine& l = FLines.back();
        const double size = std::max(ASize, l.Size);
        if (l.Ux * AUx + l.Uy * AUy > 0.99 && std::fabs(cross - l.Cross) <= 0.5 * size) {
            // The same line: a blank where the page leaves a gap, or where the text jumps back.
            const double gap = along - l.End;
            if (gap < -0.1 * size && gap > -size && JoinAccent(l.Text, AText)) {
                l.End = std::max(l.End, end);
                l.Size = size;
                TPiece& piece = FPieces.back();
                piece.Size = l.Text.size() - piece.At;
                piece.To = std::max(piece.To, end);
                return;
            }
            // A mark placed apart from the letter before it (over the letter drawn after it, as
            // right-to-left text is drawn) leaves no gap.
            const bool apart = gap > 0.15 * size || gap < -size;
            if ((blank || (apart && !AText.startsWith(u' ') && !IsMarkAt(AText, 0))) &&
                !l.Text.endsWith(u' '))
                l.Text.append(u' ');
            if (!blank) {
                // A string that goes on from where the last piece ended joins it.
                TPiece& last = FPieces.back();
                if (along >= last.To - 0.5 * size || FPieces.size() >= MaxLinePieces) {
                    last.To = std::max(last.To, end);
                } else {
                    FPieces.push_back(TPiece{l.Text.size(), 0, along, end});
                }
                l.Text.append(AText);
                FPieces.back().Size = l.Text.size() - FPieces.back().At;
                FRightToLeft = FRightToLeft || HoldsRightToLeft(AText);
            }
            l.End = end;
            l.Size = size;
            return;
        }
    }
    if (blank)
        return;
    if (FLines.size() >= MaxTextLines) {
        FFull = true;
        return;
    }
    EndLine();
    FLines.push_back(TLine{AText, cross, end, ASize, AUx, AUy, FPage});
    FPieces.push_back(TPiece{0, AText.size(), along, end});
    FRightToLeft = HoldsRightToLeft(AText);
}

void TLayout::EndLine()
{
    if (FRightToLeft && !FLines.empty()) {
        // Each piece of the line is in drawing order. Where the line has several, each started
        // back before the end of the one before it: the page shows its runs in reading order
        // (as word processors do). Each is read back into reading order, and they follow one
        // another with a blank where the page leaves a gap between them.
        TLine& l = FLines.back();
        QString line;
        line.reserve(l.Text.size());
        for (size_t k = 0; k < FPieces.size(); ++k) {
            const TPiece& p = FPieces[k];
            const QString text = ReadingOrder(QStringView(l.Text).sliced(p.At, p.Size));
            const TPiece* before = k > 0 ? &FPieces[k - 1] : nullptr;
            const double apart = before ? std::max(p.From - before->To, before->From - p.To) : 0;
            if (apart > 0.15 * l.Size && !line.endsWith(u' ') && !text.startsWith(u' '))
                line.append(u' ');
            line.append(text);
        }
        l.Text = line;
    }
    FPieces.clear();
    FRightToLeft = false;
}

QString TLayout::Html()
{
    EndLine();
    // The usual step from one line to the next for each font size: the smallest seen between
    // lines of that size, from 0.9 em (which lines of text are seldom closer) to 3 em (which
    // lines of one paragraph are seldom further apart).
    auto key = [](double ASize) { return std::lround(ASize * 2); };
    std::map<long, double> usual;
    for (size_t k = 1; k < FLines.size(); ++k) {
        const TLine& a = FLines[k - 1];
        const TLine& b = FLines[k];
        double step;
        if (Follows(a, b, step) && key(a.Size) == key(b.Size) && step >= 0.9 * a.Size &&
            step <= 3 * a.Size && step > 0) {
            const auto it = usual.find(key(a.Size));
            if (it == usual.end() || step < it->second)
                usual[key(a.Size)] = step;
        }
    }
    auto ratio = [&](double ASize) {
        const auto it = usual.find(key(ASize));
        return it != usual.end() && ASize > 0 ? it->second / ASize : 1.2;
    };

    QString html;
    bool open = false;
    for (size_t k = 0; k < FLines.size(); ++k) {
        const TLine& b = FLines[k];
        const QStringView text = TrimCtlView(b.Text);
        if (text.isEmpty())
            continue;
        bool paragraph = true;
        double step;
        if (open && Follows(FLines[k - 1], b, step)) {
            // A new paragraph where the step down is larger than the usual spacing of such
            // lines (from the descent of the line above to the ascent of this one), by more
            // than a fifth of an em; and where the text goes up or turns.
            const TLine& a = FLines[k - 1];
            const double small = std::min(a.Size, b.Size);
            const double spacing = ratio(small) * (0.2 * a.Size + 0.8 * b.Size);
            paragraph = step <= 0 || step > spacing + 0.2 * small;
        }
        if (paragraph) {
            if (open)
                html.append(u"</p>\r\n");
            html.append(u"<p>");
            open = true;
        } else {
            html.append(u"<br>");
        }
        // Runs of blanks that place text on the line are one blank in the text.
        QString line;
        line.reserve(text.size());
        for (QChar c : text) {
            if (c != u' ' || !line.endsWith(u' '))
                line.append(c);
        }
        AppendEscaped(line, html);
    }
    if (open)
        html.append(u"</p>\r\n");
    return html;
}

// ---- Content streams --------------------------------------------------------------------

struct TMatrix
{
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
    // This matrix, then AM.
    TMatrix operator*(const TMatrix& AM) const
    {
        return {A * AM.A + B * AM.C, A * AM.B + B * AM.D,        C * AM.A + D * AM.C,
                C * AM.B + D * AM.D, E * AM.A + F * AM.C + AM.E, E * AM.B + F * AM.D + AM.F};
    }
    void Map(double AX, double AY, double& AOutX, double& AOutY) const
    {
        AOutX = A * AX + C * AY + E;
        AOutY = B * AX + D * AY + F;
    }
};

TMatrix Translation(double AX, double AY)
{
    return {1, 0, 0, 1, AX, AY};
}

struct TGState
{
    TMatrix Ctm;
    const TFont* Font = nullptr;
    double Size = 0, CharSpace = 0, WordSpace = 0, HScale = 1, Leading = 0, Rise = 0;
};

// A text string of the file (not one a page shows): UTF-16 after its byte-order mark, UTF-8
// after its mark, or else the document encoding (Latin 1 but for the codes 128 to 160).
QString TextString(const QByteArray& ABytes)
{
    if (ABytes.startsWith("\xfe\xff")) {
        QString s;
        for (qsizetype k = 2; k + 1 < ABytes.size(); k += 2)
            s.append(QChar(char16_t(uchar(ABytes[k]) << 8 | uchar(ABytes[k + 1]))));
        return s;
    }
    if (ABytes.startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(ABytes.sliced(3));
    static const char16_t high[33] = {
        0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
        0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
        0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};
    QString s;
    for (const char b : ABytes) {
        const uchar c = uchar(b);
        const char16_t u = c >= 0x80 && c <= 0xA0 ? high[c - 0x80] : char16_t(c);
        if (u != 0)
            s.append(QChar(u));
    }
    return s;
}

// Runs content streams, passing what their text operators show to a layout.
class TInterpreter
{
public:
    TInterpreter(TPDFFile* AFile, TLayout& ALayout) : FFile(AFile), FLayout(ALayout) {}
    // A page starts: the graphics state as at the start of a page.
    void BeginPage();
    // Runs one content stream of the page; the streams of a page are one content stream
    // divided between tokens, so operands may stand in one and their operator in the next.
    void Run(const QByteArray& AContent, const TObj* AResources)
    {
        Run(AContent, AResources, FOps, 0);
    }
    // The layout keeps no more text: nothing more need be read.
    bool Full() const { return FLayout.Full(); }

private:
    const TFont* FontNamed(const TObj* AResources, const QByteArray& AName);
    void Show(const QByteArray& ABytes);
    void MoveText(double AX, double AY)
    {
        FLineMatrix = Translation(AX, AY) * FLineMatrix;
        FTextMatrix = FLineMatrix;
    }
    void Run(const QByteArray& AContent, const TObj* AResources, std::vector<TObj>& AOps,
             int ADepth);
    void DrawForm(const TObj* AResources, const QByteArray& AName, int ADepth);
    const TObj& Resolve(const TObj* AObj) { return FFile ? FFile->Resolve(AObj) : NullObj; }
    // Marked content begins (BMC, BDC, with its properties or none) and ends (EMC).
    void BeginMark(const TObj* AResources, const TObj* AProperties);
    void EndMark();

    TPDFFile* FFile;
    TLayout& FLayout;
    TGState FState;
    std::vector<TGState> FSaved;
    TMatrix FTextMatrix, FLineMatrix;
    bool FInText = false;
    std::vector<TObj> FOps; // the operands of the page's streams
    std::unordered_map<const TObj*, std::unique_ptr<TFont>> FFonts;
    // Marked content open, and the text that stands for what the outermost one with such a
    // text shows (its glyphs a fallback, a ligature, a cluster): the glyphs shown there give
    // only its place, from the start of the first to the end of the last.
    size_t FMarks = 0;
    size_t FActualMark = 0; // the number of marks open when it began; 0 when there is none
    QString FActualText;
    bool FActualPlaced = false;
    double FActualStartX = 0, FActualStartY = 0, FActualEndX = 0, FActualEndY = 0;
    double FActualUx = 1, FActualUy = 0, FActualSize = 0;
};

void TInterpreter::BeginMark(const TObj* AResources, const TObj* AProperties)
{
    ++FMarks;
    if (FActualMark != 0 || !AProperties)
        return;
    const TObj* props = AProperties;
    if (props->Kind == TObj::Name && AResources)
        props = &Resolve(Resolve(AResources->Get("Properties")).Get(props->Bytes));
    const TObj* text = props->Get("ActualText");
    const TObj& actual = FFile ? Resolve(text) : text ? *text : NullObj;
    if (actual.Kind != TObj::String)
        return;
    FActualMark = FMarks;
    FActualText = TextString(actual.Bytes);
    FActualPlaced = false;
}

void TInterpreter::EndMark()
{
    if (FMarks == 0)
        return;
    if (FMarks-- != FActualMark)
        return;
    FActualMark = 0;
    if (FActualPlaced)
        FLayout.Add(DrawingOrder(Normal(FActualText)), FActualStartX, FActualStartY, FActualEndX,
                    FActualEndY, FActualUx, FActualUy, FActualSize);
}

void TInterpreter::BeginPage()
{
    while (FMarks > 0) // marked content the page before left open
        EndMark();
    FState = TGState();
    FSaved.clear();
    FTextMatrix = FLineMatrix = TMatrix();
    FInText = false;
    FOps.clear();
}

const TFont* TInterpreter::FontNamed(const TObj* AResources, const QByteArray& AName)
{
    if (!FFile || !AResources)
        return nullptr;
    const TObj& fonts = Resolve(AResources->Get("Font"));
    const TObj& dict = Resolve(fonts.Get(AName));
    if (dict.Kind != TObj::Dict)
        return nullptr;
    auto& font = FFonts[&dict];
    if (!font)
        font = LoadFont(*FFile, dict);
    return font.get();
}

void TInterpreter::Show(const QByteArray& ABytes)
{
    if (!FInText)
        return;
    const TFont& font = FState.Font ? *FState.Font : DefaultFont();
    const TMatrix m = FTextMatrix * FState.Ctm;
    double sx, sy;
    m.Map(0, FState.Rise, sx, sy);
    const double len = std::hypot(m.A, m.B);
    const double ux = len > 0 ? m.A / len : 1, uy = len > 0 ? m.B / len : 0;
    const double size = std::fabs(FState.Size) * std::hypot(m.C, m.D);
    // The string goes to the layout in pieces where the spacing after a glyph (character and
    // word spacing) leaves a gap as wide as a blank, as a page may put the blanks between
    // words; each piece ends where its last glyph does.
    const double apart = 0.15 * std::fabs(FState.Size);
    QString text;
    double tx = 0, from = 0, visibleEnd = 0;
    double reach = -HUGE_VAL; // the furthest end of a glyph shown so far
    const bool actual = FActualMark != 0;
    auto flush = [&] {
        double px, py, ex, ey;
        m.Map(from, FState.Rise, px, py);
        m.Map(visibleEnd, FState.Rise, ex, ey);
        if (actual) {
            // Marked content with a text of its own: the glyphs only place it.
            if (!FActualPlaced) {
                FActualStartX = px;
                FActualStartY = py;
                FActualUx = ux;
                FActualUy = uy;
                FActualPlaced = true;
            }
            FActualEndX = ex;
            FActualEndY = ey;
            FActualSize = std::max(FActualSize, size);
        } else {
            FLayout.Add(text, px, py, ex, ey, ux, uy, size);
        }
        text.clear();
    };
    if (actual && !FActualPlaced)
        FActualSize = 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(ABytes.constData());
    const qsizetype n = ABytes.size();
    const qsizetype step = font.TwoByte ? 2 : 1;
    for (qsizetype k = 0; k + step <= n; k += step) {
        const uint32_t code = font.TwoByte ? (uint32_t(b[k]) << 8) | b[k + 1] : b[k];
        const qsizetype before = text.size();
        font.Text(code, text);
        if (text.size() - before > 1) // a ligature's letters are in reading order
            text.replace(before, text.size() - before, DrawingOrder(text.sliced(before)));
        const double glyph = font.Width(code) * font.Scale * FState.Size * FState.HScale;
        double spacing = FState.CharSpace;
        if (!font.TwoByte && code == 32)
            spacing += FState.WordSpace;
        spacing *= FState.HScale;
        // A blank that the spacing makes narrower than a blank's gap separates nothing; nor
        // does one that the spacing before it moved back over the glyphs shown.
        if (text.size() == before + 1 && text.back() == u' ' &&
            tx + glyph + spacing - std::max(tx, reach) < apart)
            text.chop(1);
        visibleEnd = tx + glyph;
        reach = std::max(reach, visibleEnd);
        tx = visibleEnd + spacing;
        // A piece also ends where the spacing moves back, so that the layout sees a glyph
        // drawn over the one before it.
        if (!actual && (spacing > apart || spacing < -apart) && k + step < n) {
            flush();
            from = tx;
        }
    }
    flush();
    FTextMatrix = Translation(tx, 0) * FTextMatrix;
}

void TInterpreter::DrawForm(const TObj* AResources, const QByteArray& AName, int ADepth)
{
    if (!FFile || !AResources || ADepth >= MaxFormDepth)
        return;
    const TObj& forms = Resolve(AResources->Get("XObject"));
    const TObj& form = Resolve(forms.Get(AName));
    if (!form.IsStream() || !Resolve(form.Get("Subtype")).IsName("Form"))
        return;
    QByteArray data;
    if (!FFile->StreamData(form, data))
        return;
    TMatrix m;
    const TObj& matrix = Resolve(form.Get("Matrix"));
    if (matrix.Items.size() == 6) {
        double v[6];
        for (int k = 0; k < 6; ++k) {
            const TObj& x = Resolve(&matrix.Items[k]);
            v[k] = x.IsNumber() ? x.Num : 0;
        }
        m = {v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    const TObj& own = Resolve(form.Get("Resources"));
    const TGState saved = FState;
    const TMatrix textMatrix = FTextMatrix, lineMatrix = FLineMatrix;
    const bool inText = FInText;
    const size_t depth = FSaved.size();
    FState.Ctm = m * FState.Ctm;
    std::vector<TObj> ops;
    const size_t marks = FMarks;
    Run(data, own.Kind == TObj::Dict ? &own : AResources, ops, ADepth + 1);
    while (FMarks > marks) // marked content a form leaves open ends with it
        EndMark();
    FSaved.resize(std::min(FSaved.size(), depth));
    FState = saved;
    FTextMatrix = textMatrix;
    FLineMatrix = lineMatrix;
    FInText = inText;
}

void TInterpreter::Run(const QByteArray& AContent, const TObj* AResources, std::vector<TObj>& ops,
                       int ADepth)
{
    TLexer L(AContent);
    auto num = [&](size_t AFromEnd) {
        const TObj& o = ops[ops.size() - AFromEnd];
        return o.IsNumber() ? o.Num : 0.0;
    };
    while (!FLayout.Full()) {
        const ETok t = L.Next();
        if (t == ETok::End)
            break;
        if (t != ETok::Keyword) {
            if (t == ETok::ArrayClose || t == ETok::DictClose || t == ETok::Other)
                continue;
            if (ops.size() < MaxOperands) {
                ops.emplace_back();
                ParseValue(L, t, ops.back(), 0, false);
            } else {
                TObj skipped;
                ParseValue(L, t, skipped, 0, false);
            }
            continue;
        }
        const QByteArray& op = L.Text();
        const size_t have = ops.size();
        if (op == "BT") {
            FInText = true;
            FTextMatrix = FLineMatrix = TMatrix();
        } else if (op == "ET") {
            FInText = false;
        } else if (op == "Tj" && have >= 1) {
            if (ops.back().Kind == TObj::String)
                Show(ops.back().Bytes);
        } else if (op == "TJ" && have >= 1) {
            for (const TObj& item : ops.back().Items) {
                if (item.Kind == TObj::String)
                    Show(item.Bytes);
                else if (item.IsNumber() && FInText)
                    FTextMatrix = Translation(-item.Num / 1000 * FState.Size * FState.HScale, 0) *
                                  FTextMatrix;
            }
        } else if (op == "Td" && have >= 2) {
            MoveText(num(2), num(1));
        } else if (op == "TD" && have >= 2) {
            FState.Leading = -num(1);
            MoveText(num(2), num(1));
        } else if (op == "Tm" && have >= 6) {
            FLineMatrix = FTextMatrix = {num(6), num(5), num(4), num(3), num(2), num(1)};
        } else if (op == "T*") {
            MoveText(0, -FState.Leading);
        } else if (op == "'" && have >= 1) {
            MoveText(0, -FState.Leading);
            if (ops.back().Kind == TObj::String)
                Show(ops.back().Bytes);
        } else if (op == "\"" && have >= 3) {
            FState.WordSpace = num(3);
            FState.CharSpace = num(2);
            MoveText(0, -FState.Leading);
            if (ops.back().Kind == TObj::String)
                Show(ops.back().Bytes);
        } else if (op == "Tf" && have >= 2) {
            FState.Size = num(1);
            const TObj& name = ops[have - 2];
            FState.Font = name.Kind == TObj::Name ? FontNamed(AResources, name.Bytes) : nullptr;
        } else if (op == "Tc" && have >= 1) {
            FState.CharSpace = num(1);
        } else if (op == "Tw" && have >= 1) {
            FState.WordSpace = num(1);
        } else if (op == "Tz" && have >= 1) {
            FState.HScale = num(1) / 100;
        } else if (op == "TL" && have >= 1) {
            FState.Leading = num(1);
        } else if (op == "Ts" && have >= 1) {
            FState.Rise = num(1);
        } else if (op == "q") {
            if (FSaved.size() < MaxStateDepth)
                FSaved.push_back(FState);
        } else if (op == "Q") {
            if (!FSaved.empty()) {
                FState = FSaved.back();
                FSaved.pop_back();
            }
        } else if (op == "cm" && have >= 6) {
            FState.Ctm = TMatrix{num(6), num(5), num(4), num(3), num(2), num(1)} * FState.Ctm;
        } else if (op == "Do" && have >= 1) {
            if (ops.back().Kind == TObj::Name)
                DrawForm(AResources, ops.back().Bytes, ADepth);
        } else if (op == "ID") {
            L.SkipInlineImage();
        } else if (op == "BMC") {
            BeginMark(AResources, nullptr);
        } else if (op == "BDC") {
            BeginMark(AResources, have >= 2 ? &ops.back() : nullptr);
        } else if (op == "EMC") {
            EndMark();
        }
        ops.clear();
    }
}

// The resources of a page, which it may take from the nodes of the page tree above it.
const TObj* PageResources(TPDFFile& AFile, const TObj& APage)
{
    const TObj* node = &APage;
    for (int k = 0; node && node->Kind == TObj::Dict && k < MaxNesting; ++k) {
        const TObj& res = AFile.Resolve(node->Get("Resources"));
        if (res.Kind == TObj::Dict)
            return &res;
        node = &AFile.Resolve(node->Get("Parent"));
    }
    return nullptr;
}

// The pages under ANode in order, each with the resources it has or inherits.
void CollectPages(TPDFFile& AFile, const TObj& ANode, const TObj* AResources, int ADepth,
                  std::unordered_set<const TObj*>& ASeen,
                  std::vector<std::pair<const TObj*, const TObj*>>& APages)
{
    if (ANode.Kind != TObj::Dict || ADepth > MaxNesting || !ASeen.insert(&ANode).second)
        return;
    const TObj& res = AFile.Resolve(ANode.Get("Resources"));
    const TObj* resources = res.Kind == TObj::Dict ? &res : AResources;
    const TObj& kids = AFile.Resolve(ANode.Get("Kids"));
    if (kids.Kind == TObj::Array && !AFile.Resolve(ANode.Get("Type")).IsName("Page")) {
        for (const TObj& kid : kids.Items)
            CollectPages(AFile, AFile.Resolve(&kid), resources, ADepth + 1, ASeen, APages);
        return;
    }
    APages.emplace_back(&ANode, resources);
}

// Whether the codes of a content stream's strings can be read without the file's fonts (as
// text in the standard Latin encoding): not where more than a tenth of them are controls, as
// where a subset's glyphs are numbered from 1, and their codes read so would be nonsense.
bool ReadableWithoutFonts(const QByteArray& AContent)
{
    TLexer L(AContent);
    qsizetype all = 0, controls = 0;
    for (ETok t = L.Next(); t != ETok::End; t = L.Next()) {
        if (t == ETok::Keyword && L.Text() == "ID")
            L.SkipInlineImage();
        if (t != ETok::String)
            continue;
        for (const char b : L.Text()) {
            const uchar c = uchar(b);
            ++all;
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                ++controls;
        }
    }
    return controls * 10 <= all;
}

void RunPage(TPDFFile& AFile, TInterpreter& AInterpreter, const TObj& APage, const TObj* AResources)
{
    const TObj& contents = AFile.Resolve(APage.Get("Contents"));
    std::vector<const TObj*> streams;
    if (contents.IsStream())
        streams.push_back(&contents);
    for (const TObj& c : contents.Items) {
        if (contents.Kind == TObj::Array)
            streams.push_back(&AFile.Resolve(&c));
    }
    AInterpreter.BeginPage();
    QByteArray data;
    for (const TObj* s : streams) {
        if (!AInterpreter.Full() && AFile.StreamData(*s, data))
            AInterpreter.Run(data, AResources);
    }
}

} // namespace

namespace importer {

QString SymbolFontChar(unsigned char ACode)
{
    static const std::array<QString, 256> codes = [] {
        std::array<QString, 256> c;
        const QList<QByteArray> names = QByteArray(SymbolGlyphs).split(' ');
        for (qsizetype k = 0; k < names.size(); ++k) {
            const int code = k < 95 ? int(k) + 0x20 : int(k) - 95 + 0xA0;
            if (code < 256 && names[k] != "-")
                c[code] = GlyphText(names[k]);
        }
        return c;
    }();
    return codes[ACode];
}

QString WingdingsChar(unsigned char ACode)
{
    char32_t c = 0;
    switch (ACode) {
    case 0x20:
        c = U' ';
        break;
    case 0x22:
        c = 0x2702; // scissors
        break;
    case 0x45:
        c = 0x261C; // hands pointing left and right
        break;
    case 0x46:
        c = 0x261E;
        break;
    case 0x4A:
        c = 0x263A; // faces: smiling, neutral, frowning
        break;
    case 0x4B:
        c = 0x1F610;
        break;
    case 0x4C:
        c = 0x2639;
        break;
    case 0x6C:
        c = 0x25CF; // black circle
        break;
    case 0x6E:
        c = 0x25A0; // black square
        break;
    case 0x6F:
        c = 0x25A1; // white square
        break;
    case 0x71:
        c = 0x2751; // shadowed white squares
        break;
    case 0x72:
        c = 0x2752;
        break;
    case 0x73:
        c = 0x2B27; // diamonds and lozenges
        break;
    case 0x74:
        c = 0x29EB;
        break;
    case 0x75:
        c = 0x25C6;
        break;
    case 0x76:
        c = 0x2756;
        break;
    case 0x77:
        c = 0x2B25;
        break;
    case 0xA1:
        c = 0x25CB; // white circle
        break;
    case 0xA7:
        c = 0x25AA; // small black square
        break;
    case 0xA8:
        c = 0x25FB; // white square
        break;
    case 0xAB:
        c = 0x2605; // black star
        break;
    case 0xD8:
        c = 0x27A2; // arrowhead
        break;
    case 0xE8:
        c = 0x2794; // arrows
        break;
    case 0xF0:
        c = 0x21E8;
        break;
    case 0xFB:
        c = 0x2717; // ballot x, check mark, ballot boxes
        break;
    case 0xFC:
        c = 0x2713;
        break;
    case 0xFD:
        c = 0x2612;
        break;
    case 0xFE:
        c = 0x2611;
        break;
    default:
        return QString();
    }
    return QString::fromUcs4(&c, 1);
}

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

QString ReadQuoted(const QByteArray& ARaw, qsizetype& APos)
{
    TLexer L(ARaw, APos);
    L.ReadLiteral();
    APos = L.Pos();
    QString s;
    for (char b : L.Text())
        DefaultFont().Text(uchar(b), s);
    return s;
}

QString ReadHex(const QByteArray& ARaw, qsizetype& APos)
{
    TLexer L(ARaw, APos);
    L.ReadHex();
    APos = L.Pos();
    QString s;
    for (char b : L.Text())
        DefaultFont().Text(uchar(b), s);
    return s;
}

QString ConvertPDFContent(const QByteArray& AContent)
{
    TLayout layout;
    TInterpreter interpreter(nullptr, layout);
    interpreter.BeginPage();
    interpreter.Run(AContent, nullptr);
    const QString html = layout.Html();
    return html.isEmpty() ? Notice : html;
}

QString ConvertPDF(const QByteArray& ARaw)
{
    TPDFFile file(ARaw);
    if (!file.IsPDF())
        return QString();
    if (file.Encrypted())
        return Notice;
    TLayout layout;
    TInterpreter interpreter(&file, layout);
    std::vector<std::pair<const TObj*, const TObj*>> pages;
    std::unordered_set<const TObj*> seen;
    if (file.Root())
        CollectPages(file, file.Resolve(file.Root()->Get("Pages")), nullptr, 0, seen, pages);
    if (pages.empty()) {
        // No page tree (a damaged or cut file): its page objects in file order, or else every
        // stream that may be page content.
        for (int num : file.ObjectsOfType("Page")) {
            const TObj* page = file.Object(num);
            if (page)
                pages.emplace_back(page, PageResources(file, *page));
        }
    }
    for (const auto& [page, resources] : pages) {
        if (interpreter.Full())
            break;
        RunPage(file, interpreter, *page, resources);
        layout.EndPage();
    }
    if (pages.empty()) {
        // Without pages (the file cut short before them) the streams' fonts are not known
        // either.
        std::vector<int> streams;
        file.ForEachObject([&](int ANum, const TObj& AObj) {
            if (AObj.IsStream() && !AObj.Get("Type") && !AObj.Get("Subtype") &&
                !AObj.Get("Length1") && !AObj.Get("Length2") && !AObj.Get("Length3"))
                streams.push_back(ANum);
        });
        QByteArray data;
        for (int num : streams) {
            const TObj* s = file.Object(num);
            if (s && !interpreter.Full() && file.StreamData(*s, data) &&
                ReadableWithoutFonts(data)) {
                interpreter.BeginPage();
                interpreter.Run(data, nullptr);
                layout.EndPage();
            }
        }
    }
    const QString html = layout.Html();
    return html.isEmpty() ? Notice : html;
}

} // namespace importer

QString ImportPDF(const QString& APath, QString& ATitle)
{
    ATitle = FileTitle(APath);
    const qint64 size = QFileInfo(APath).size();
    const QByteArray bytes = ReadFileBytes(APath, std::clamp<qint64>(size, 0, MaxPDFBytes));
    QString html = ConvertPDF(bytes);
    if (size > bytes.size() && !html.isEmpty()) {
        const QLocale english(QLocale::English);
        html +=
            QStringLiteral("<p><em>(Only the first %1 MiB of this PDF were read: the file was "
                           "cut after byte %2 of its %3 bytes, and text after that is not "
                           "imported.)</em></p>\r\n")
                .arg(bytes.size() >> 20)
                .arg(english.toString(qlonglong(bytes.size())), english.toString(qlonglong(size)));
    }
    return html;
}
