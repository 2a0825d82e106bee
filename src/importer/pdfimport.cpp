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
#include "pdf_p.h"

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

using namespace importer;
using namespace importer::pdf;

namespace {

// The part of a file that is read (256 MiB): a note says where a larger file was cut.
constexpr qint64 MaxPDFBytes = qint64(256) << 20;
const QString Notice = QStringLiteral("<p><em>(No extractable text found in this PDF.)</em></p>");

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
    // As much as the file holds, up to the bound; a file whose size is not known (one of the
    // system's, which gives 0) is read up to the bound, so that an error reading it still shows.
    const qint64 size = QFileInfo(APath).size();
    const QByteArray bytes =
        ReadFileBytes(APath, size > 0 ? std::min(size, MaxPDFBytes) : MaxPDFBytes);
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
