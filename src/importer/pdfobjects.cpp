// PDF import: the tokens and objects of PDF syntax, the decoding of streams, and the file: its
// objects found by scanning its bytes, object streams, the trailer and the streams' data.
#include "importer.h"
#include "importer_p.h"
#include "pdf_p.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <zlib.h>

using namespace importer;

namespace importer::pdf {

// ---- Tokens and objects -----------------------------------------------------------------

// Where ANeedle next stands in AHay from AFrom, or -1 (the C library's search, which is much
// faster than a general one over megabytes of binary stream data).
qsizetype Find(QByteArrayView AHay, const char* ANeedle, qsizetype AFrom)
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

} // namespace importer::pdf
