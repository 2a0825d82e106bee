// PDF import: the layout of the text: strings gathered into lines and the lines into paragraphs,
// accents drawn over letters joined to them, and right-to-left text put in reading order.
#include "importer.h"
#include "importer_p.h"
#include "pdf_p.h"

#include <cmath>

using namespace importer;

namespace importer::pdf {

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

} // namespace importer::pdf
