// PDF import: no crash, valid UTF-8; bytes without a PDF header give no body, a content stream
// never an empty one. The bytes are also read as the content of a page whose font's codes are
// the characters they show (Hebrew and Arabic among them), so that the layout of lines of
// right-to-left text, numbers and marks is fuzzed too.
#include "fuzzcheck.h"
#include "importer.h"
#include "importer_p.h"

namespace {

QByteArray PageOf(const QByteArray& AContent)
{
    static const QByteArray cmap =
        "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfchar <E000>"
        " <06440627> endbfchar 1 beginbfrange <0000> <DFFF> <0000> endbfrange endcmap";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(AContent.size()) + " >>\nstream\n" + AContent +
            "\nendstream",
        "<< /Type /Font /Subtype /Type0 /BaseFont /AAAAAA+Sans /Encoding /Identity-H"
        " /DescendantFonts [6 0 R] /ToUnicode 7 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /DW 1000 /W [1456 1474 0 1611 1618 0] >>",
        "<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream"};
    QByteArray out = "%PDF-1.4\n";
    for (qsizetype k = 0; k < objects.size(); ++k)
        out += QByteArray::number(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
    return out + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const QByteArray bytes = FuzzBytes(AData, ASize);
    const QString body = importer::ConvertPDF(bytes);
    RequireUTF8(body, "body");
    if (!body.isEmpty() && !bytes.left(1024).contains("%PDF-"))
        std::abort();
    const QString content = importer::ConvertPDFContent(bytes);
    RequireUTF8(content, "content");
    if (content.isEmpty())
        std::abort();
    const QString page = importer::ConvertPDF(PageOf(bytes));
    RequireUTF8(page, "page");
    if (page.isEmpty())
        std::abort();
    return 0;
}
