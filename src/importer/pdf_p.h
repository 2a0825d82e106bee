// The parts of the PDF reader that its files share: objects and streams (pdfobjects.cpp), fonts
// and encodings (pdffonts.cpp), the layout of the text (pdflayout.cpp), the tables of glyph
// names and widths (pdftables.cpp), and the interpreter of the pages' content streams with the
// entry points (pdfimport.cpp).
#pragma once

#include "importer_p.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace importer::pdf {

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

// ---- Characters -------------------------------------------------------------------------

// A character as it goes into the text (ligatures as their letters, the soft hyphen as "-",
// tab and line breaks as blanks; other controls give nothing).
void AppendNormal(QStringView S, QString& AOut);
QString Normal(QStringView S);
// The text of a glyph name; an unknown name gives nothing.
QString GlyphText(QByteArrayView AName);

enum class EEncoding
{
    WinAnsi,
    Standard,
    MacRoman,
    Symbol // the symbol font's own: Greek letters, arrows and signs of mathematics
};

bool IsSymbolFont(QByteArrayView AName);
char16_t EncodedChar(EEncoding AEncoding, unsigned char ACode);

// ---- Tables (pdftables.cpp) -------------------------------------------------------------

extern const char GlyphNames[];
extern const char SymbolGlyphs[];
extern const unsigned short TimesRomanWidths[224];
extern const unsigned short TimesBoldWidths[224];
extern const unsigned short TimesItalicWidths[224];
extern const unsigned short TimesBoldItalicWidths[224];
extern const unsigned short HelveticaWidths[224];
extern const unsigned short HelveticaBoldWidths[224];

// ---- Tokens and objects -----------------------------------------------------------------

inline bool IsWhite(unsigned char c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

inline bool IsDelimiter(unsigned char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

inline bool IsRegular(unsigned char c)
{
    return !IsWhite(c) && !IsDelimiter(c);
}

// Where ANeedle next stands in AHay from AFrom, or -1.
qsizetype Find(QByteArrayView AHay, const char* ANeedle, qsizetype AFrom = 0);
// Where "obj" next stands in AHay from AFrom, or -1.
qsizetype FindObj(QByteArrayView AHay, qsizetype AFrom);
// PDF numeric syntax: an optional sign, digits and at most one point.
bool ParseNumber(QByteArrayView T, double& AValue, bool& AInteger);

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

extern const TObj NullObj;

int ObjectNumber(double AValue);
// One value whose first token ATok has just been read. With ARefs, "N G R" is a reference.
void ParseValue(TLexer& L, ETok ATok, TObj& AOut, int ADepth, bool ARefs);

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

// ---- Fonts ------------------------------------------------------------------------------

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

// The font used where none is known.
const TFont& DefaultFont();
std::unique_ptr<TFont> LoadFont(TPDFFile& AFile, const TObj& ADict);

// ---- Layout -----------------------------------------------------------------------------

bool HoldsRightToLeft(QStringView S);
// A text given in reading order as a right-to-left run draws it.
QString DrawingOrder(const QString& S);
bool IsMarkAt(QStringView S, qsizetype AAt);
QString ReadingOrder(QStringView AText);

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

} // namespace importer::pdf
