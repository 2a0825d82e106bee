// HTML import and the markup routines.
#include "importer.h"
#include "importer_p.h"
#include "importertests.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace {

// Removing one block at a time and searching again from the start: the plain reading of
// what RemoveTagBlocks does, slow but obviously right, to compare the one-pass version with.
QString RemoveTagBlocksSlowly(QString S, const QString& ATag)
{
    // An opening tag is "<" + the name, then a blank, "/", ">" or the end of the text; an end
    // tag "</" + the name, then a blank, "/" or ">", up to its ">".
    const QRegularExpression open(QStringLiteral("<") + ATag +
                                      QStringLiteral("([\\t\\n\\f\\r />]|$)"),
                                  QRegularExpression::CaseInsensitiveOption);
    // An end tag is "</" and the name, then either ">" at once, or a blank or "/" followed by
    // anything up to the next ">". If that ">" never comes, the match runs to the end of the text.
    // For example, a trailing "</script\t" is matched whole.
    const QRegularExpression close(QStringLiteral("</") + ATag +
                                       QStringLiteral("(?:[\\t\\n\\f\\r /][^>]*>?|>)"),
                                   QRegularExpression::CaseInsensitiveOption);
    // Each round removes only the leftmost block and then searches again from the start. A removal
    // that joins two fragments into a new tag is therefore found in the next round. For example,
    // "<scr<script></script>ipt>alert(1)</script>z" first becomes "<script>alert(1)</script>z" and
    // then "z".
    for (;;) {
        const qsizetype p = S.indexOf(open);
        if (p < 0)
            return S;
        // The end tag is searched from the opening tag's "<". It cannot match there, because that
        // spot reads "<" and the name, not "</".
        const QRegularExpressionMatch c = close.match(S, p);
        // With no end tag, everything from the opening tag on goes. Each round removes at least
        // the opening match, so the text shrinks and the loop ends.
        S.remove(p, c.hasMatch() ? c.capturedEnd() - p : S.size() - p);
    }
}

// What a browser would run or load in a note body, found by reading the tags with regular
// expressions (a second reading, independent of the importer's own): forbidden elements,
// event attributes and script addresses. Returns one line per finding.
QStringList ActiveContentIn(const QString& AHtml)
{
    // Group 1 is "/" for an end tag. Group 2 is the name, which starts with a letter and ends at a
    // blank, "/" or ">". Group 3 is the rest of the tag. Quoted strings are skipped whole, so a
    // ">" inside quotes does not end the tag.
    static const QRegularExpression tagRe(
        QStringLiteral("<(/?)([A-Za-z][^\\t\\n\\f\\r />]*)((?:[^>\"']|\"[^\"]*\"|'[^']*')*)"));
    // An attribute is a name with an optional value, which may be double-quoted, single-quoted or
    // unquoted. Captured quotes stay in the value until they are removed below.
    static const QRegularExpression attrRe(
        QStringLiteral("([^\\s\"'>/=]+)(?:\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+))?"));
    // Names are compared exactly after lowercasing, so "metadata" or "formula" is no finding. A
    // start tag and an end tag of a listed element are both reported.
    static const QStringList elements = {
        QStringLiteral("script"), QStringLiteral("style"),    QStringLiteral("iframe"),
        QStringLiteral("frame"),  QStringLiteral("frameset"), QStringLiteral("object"),
        QStringLiteral("embed"),  QStringLiteral("applet"),   QStringLiteral("base"),
        QStringLiteral("meta"),   QStringLiteral("link"),     QStringLiteral("form")};
    // Only these attributes have their values decoded and searched for schemes. Any other
    // attribute is checked only for an "on" prefix.
    static const QStringList addresses = {
        QStringLiteral("href"),       QStringLiteral("src"),        QStringLiteral("action"),
        QStringLiteral("formaction"), QStringLiteral("xlink:href"), QStringLiteral("values"),
        QStringLiteral("to"),         QStringLiteral("from"),       QStringLiteral("srcset")};
    // An image may show embedded raster images; nothing else may hold data.
    static const QRegularExpression rasterData(
        QStringLiteral("^data:image/(?!svg\\+xml[;,])[a-z0-9.+-]+[;,]"));
    // One entry per finding, so a tag with a handler and a script address yields two lines.
    QStringList found;
    for (const QRegularExpressionMatch& tag : tagRe.globalMatch(AHtml)) {
        // Lowercased so that "SCRIPT" and "Script" match the list.
        const QString name = tag.captured(2).toLower();
        if (elements.contains(name))
            found << QStringLiteral("element ") + name;
        for (const QRegularExpressionMatch& attr : attrRe.globalMatch(tag.captured(3))) {
            const QString attrName = attr.captured(1).toLower();
            // This is a plain prefix test on the whole name, so "onerror" and "ONCLICK" count
            // while "data-ontology" does not.
            if (attrName.startsWith(QStringLiteral("on")))
                found << QStringLiteral("attribute ") + attrName;
            if (!addresses.contains(attrName))
                continue;
            // The value still carries its quotes here. They are stripped below together with the
            // blanks.
            QString value = attr.captured(2);
            // Numeric references, decimal or hexadecimal, are matched with or without their
            // semicolon. Each is replaced by the one code unit it names; for example "&#x6A;"
            // becomes "j".
            static const QRegularExpression ref(QStringLiteral("&#(x?)([0-9a-f]+);?"),
                                                QRegularExpression::CaseInsensitiveOption);
            // Built piece by piece: the text between references is copied, then the decoded
            // character.
            QString decoded;
            qsizetype last = 0;
            for (const QRegularExpressionMatch& r : ref.globalMatch(value)) {
                decoded += value.mid(last, r.capturedStart() - last);
                decoded += QChar(
                    char16_t(r.captured(2).toUInt(nullptr, r.captured(1).isEmpty() ? 10 : 16)));
                last = r.capturedEnd();
            }
            // The text after the last reference is appended unchanged.
            decoded += value.mid(last);
            // "&colon;" is turned into ":" so that "javascript&colon;x" reads as a scheme.
            decoded.replace(QStringLiteral("&colon;"), QStringLiteral(":"));
            // This runs after the numeric decoding, so a tab written "&#x09;" is removed as well.
            // Controls, blanks, quotes, "&Tab;" and "&NewLine;" are all dropped, so
            // "java&Tab;script:x" becomes "javascript:x".
            decoded.remove(QRegularExpression(QStringLiteral("[\\x00-\\x20\"']|&Tab;|&NewLine;")));
            // Lowercased last, so mixed-case schemes such as "JaVaScRiPt:" or "DATA:" are found.
            decoded = decoded.toLower();
            // Embedded images are allowed only where an image is loaded: any "srcset", or "src" on
            // "img". A "data:" in an "a" or "input" stays a finding.
            const bool image = attrName == u"srcset" || (attrName == u"src" && name == u"img");
            // Each occurrence of each scheme is checked, not only the first. This matters for a
            // candidate list that mixes an allowed image with a forbidden one.
            for (const char* scheme : {"javascript:", "vbscript:", "data:"}) {
                for (qsizetype k = decoded.indexOf(QLatin1String(scheme)); k >= 0;
                     k = decoded.indexOf(QLatin1String(scheme), k + 1)) {
                    // An occurrence is allowed only when it starts a raster image in an image
                    // attribute. The test is "data:image/", a type other than "svg+xml", then ";"
                    // or ",". For example, "data:image/jpeg;base64,..." passes, while
                    // "data:image/png" without a body and "data:image/svg+xml,..." are reported.
                    if (!image || !rasterData.match(QStringView(decoded).mid(k)).hasMatch())
                        found << QStringLiteral("address in ") + attrName;
                }
            }
        }
    }
    // An empty list means the body holds nothing this reading counts as active.
    return found;
}

// The columns of the tables that CheckImport reads.
void ImportColumns()
{
    // CheckImport fetches these three columns by name, so every table using it must add all three.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
}

// Imports the row's html from a file and compares title and body.
void CheckImport()
{
    QFETCH(QString, html);
    QFETCH(QString, title);
    QFETCH(QString, body);
    // The file lives in a temporary directory that is deleted when "dir" goes out of scope at the
    // end of the row.
    QTemporaryDir dir;
    QString gotTitle;
    // The html is written as UTF-8 under the name "page.html". Rows without a usable title expect
    // "page", which is this file name without its extension.
    QCOMPARE(ImportHTML(WriteFile(dir, QStringLiteral("page.html"), html.toUtf8()), gotTitle),
             body);
    QCOMPARE(gotTitle, title);
}

// Each private slot is one test. A slot ending in "_data" fills the rows for the slot of the same
// name without it.
class THTMLTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void extractTagContent_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("content");
        QTest::newRow("capitals, attributes, mixed-case end")
            << "<html><BODY class=\"x\" id=b>Hi <b>there</b></BoDy></html>"
            << "body"
            << "Hi <b>there</b>";
        // A start tag is recognised by its name as a prefix, so "<bodyx>" opens the body here.
        // Compare the end tag row below, which needs the name to end.
        QTest::newRow("prefix match") << "<bodyx>a</body>"
                                      << "body"
                                      << "a";
        // The content is returned raw: references stay undecoded and blanks are kept.
        QTest::newRow("no end tag runs to the end") << "<title> T &amp; U "
                                                    << "title"
                                                    << " T &amp; U ";
        QTest::newRow("no element") << "<p>x</p>"
                                    << "body"
                                    << "";
        // A start tag without its ">" yields no content at all.
        QTest::newRow("unterminated tag") << "<title"
                                          << "title"
                                          << "";
        QTest::newRow("first element only") << "<b>1</b><b>2</b>"
                                            << "b"
                                            << "1";
        // A line break before ">" still ends the name, for both the start and the end tag.
        QTest::newRow("tags broken across lines") << "<TITLE\n>Short title</TITLE\n>rest"
                                                  << "title"
                                                  << "Short title";
        // "</titles>" does not close the title, so it stays part of the content up to "</title >".
        QTest::newRow("an end tag needs its name to end") << "<title>a</titles>b</title >"
                                                          << "title"
                                                          << "a</titles>b";
    }
    void extractTagContent()
    {
        QFETCH(QString, html);
        QFETCH(QString, tag);
        QFETCH(QString, content);
        QCOMPARE(ExtractTagContent(html, tag), content);
    }

    void removeTagBlocks_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("result");
        QTest::newRow("one block") << "a<script>x</script>b"
                                   << "script"
                                   << "ab";
        // Without an end tag, the rest of the text after the opening tag is removed.
        QTest::newRow("unclosed removes the rest") << "a<script>x<p>y</p>"
                                                   << "script"
                                                   << "a";
        QTest::newRow("case and attributes") << "a<SCRIPT type=x>1</Script>b"
                                             << "script"
                                             << "ab";
        // The name must be followed by a blank, "/", ">" or the end of the text, so "<scripts>"
        // and its content are kept.
        QTest::newRow("a longer name is another element") << "a<scripts>1</script>b"
                                                          << "script"
                                                          << "a<scripts>1</script>b";
        QTest::newRow("custom elements keep their content")
            << "<p>a</p><styled-box>b</styled-box><p>c</p><style>x</style>"
            << "style"
            << "<p>a</p><styled-box>b</styled-box><p>c</p>";
        QTest::newRow("name ended by a slash, a blank or the end")
            << "1<script/src=x></script>2<script\n></script>3<script"
            << "script"
            << "123";
        // The first removal joins "<script" and " >" into a real opening tag, which the next round
        // removes up to its end tag, leaving "y".
        QTest::newRow("a name completed by a removal") << "<script<script></script> >x</script>y"
                                                       << "script"
                                                       << "y";
        // A name at the end of the text counts as complete, so the first opening tag found removes
        // all that follows it.
        QTest::newRow("a name completed by the end of the text") << "a<script<SCRIPT<script >b"
                                                                 << "script"
                                                                 << "a";
        QTest::newRow("several") << "1<style>a</style>2<style>b</style>3"
                                 << "style"
                                 << "123";
        // Same case as the slow version's comment: a removal forms a tag that must be removed in
        // turn.
        QTest::newRow("a tag formed by a removal") << "<scr<script></script>ipt>alert(1)</script>z"
                                                   << "script"
                                                   << "z";
        QTest::newRow("formed twice") << "<sc<scr<script></script>ipt></script>ript>1</script>."
                                      << "script"
                                      << ".";
        QTest::newRow("only the one tag name") << "<script>1</script><style>2</style>"
                                               << "style"
                                               << "<script>1</script>";
        // The last end tag has a tab and no ">", so its match runs to the end of the text.
        QTest::newRow("end tags with a blank, a line break or a slash")
            << "a<script>1</script >b<SCRIPT>2</Script\n>c<script>3</script/>d<script>4</script\t"
            << "script"
            << "abcd";
    }
    void removeTagBlocks()
    {
        QFETCH(QString, html);
        QFETCH(QString, tag);
        QFETCH(QString, result);
        // Both versions must give the row's expected result. This pins the slow reference itself
        // to the table, not only to the one-pass version.
        QCOMPARE(RemoveTagBlocks(html, tag), result);
        QCOMPARE(RemoveTagBlocksSlowly(html, tag), result);
    }

    void removeTagBlocksMatchesRepeatedSearch()
    {
        // Random texts over the letters that matter, where removals keep forming new tags.
        const QString pieces[] = {
            QStringLiteral("<"),         QStringLiteral("</"),         QStringLiteral("s"),
            QStringLiteral("sc"),        QStringLiteral("r"),          QStringLiteral("ipt"),
            QStringLiteral(">"),         QStringLiteral("x"),          QStringLiteral("<script>"),
            QStringLiteral("</script>"), QStringLiteral("S"),          QStringLiteral(" "),
            QStringLiteral("/"),         QStringLiteral("t"),          QStringLiteral("\n"),
            QStringLiteral("</script "), QStringLiteral("</SCRIPT\n>")};
        // The seed is fixed, so every run checks the same 3000 texts and a failure can be
        // repeated.
        QRandomGenerator rng(4711);
        for (int round = 0; round < 3000; ++round) {
            QString s;
            // Each text has between 1 and 23 pieces, since the upper bound is exclusive.
            const int count = rng.bounded(1, 24);
            for (int k = 0; k < count; ++k)
                s += pieces[rng.bounded(int(std::size(pieces)))];
            // Partial names such as "sc" and "ipt" let removals form new tags, the case a single
            // forward pass could miss.
            QCOMPARE(RemoveTagBlocks(s, QStringLiteral("script")),
                     RemoveTagBlocksSlowly(s, QStringLiteral("script")));
        }
    }

    void stripEventAttrs_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("result");
        // The output always ends with CR LF, and the blanks around a removed handler stay, which
        // gives two spaces here.
        QTest::newRow("handler between two attributes")
            << "<img src=\"a.png\" onerror=\"alert(1)\" alt=x>"
            << "<img src=\"a.png\"  alt=x>\r\n";
        QTest::newRow("text is never touched") << "<p>Turn on lights</p>"
                                               << "<p>Turn on lights</p>\r\n";
        // A "/" separates attributes like a blank, so "onload" after it is still a handler.
        QTest::newRow("after a slash") << "<svg/onload=alert(1)>"
                                       << "<svg/>\r\n";
        // The line break before the handler stays and is written as CR LF.
        QTest::newRow("across a line break") << "<img src=x\nonerror=alert(1)>"
                                             << "<img src=x\r\n>\r\n";
        QTest::newRow("value on the next line") << "<a onclick=\n\"go()\" href=y>"
                                                << "<a  href=y>\r\n";
        // Quoted values are skipped whole, so the ">" inside the title does not end the tag early.
        QTest::newRow("a quoted > before the handler") << "<img title=\">\" onerror=alert(1) src=x>"
                                                       << "<img title=\">\"  src=x>\r\n";
        QTest::newRow("several tags on one line") << "<b onclick>x</b><img onerror=y>"
                                                  << "<b >x</b><img >\r\n";
        QTest::newRow("on inside names and values")
            << "<a href=\"?on=1\" data-ontology=x button=\"onclick=1\">"
            << "<a href=\"?on=1\" data-ontology=x button=\"onclick=1\">\r\n";
        QTest::newRow("capitals") << "<IMG SRC=x ONERROR=alert(1)>"
                                  << "<IMG SRC=x >\r\n";
        QTest::newRow("blanks around =") << "<a onclick = \"x\" href=y>"
                                         << "<a  href=y>\r\n";
        QTest::newRow("single quotes") << "<a onmouseover='a\"b' x>"
                                       << "<a  x>\r\n";
        // No blank is needed before a handler that follows a quoted value.
        QTest::newRow("handler right after a value") << "<a b=\"1\"onclick=\"x\">"
                                                     << "<a b=\"1\">\r\n";
        // A tag cut off by the end of the text still loses its handler, and the tag is left open.
        QTest::newRow("end of text inside the tag") << "<img onerror=\"x"
                                                    << "<img \r\n";
        // A "<" that does not start a tag is escaped as text.
        QTest::newRow("stray < in text") << "a < b <3"
                                         << "a &lt; b &lt;3\r\n";
        // Inside a value, a "<" is escaped so that the value's text cannot be read as a tag.
        QTest::newRow("tag text inside a value is not a tag")
            << "<a title=\"<img src=x onerror=alert(1)>\">t</a>"
            << "<a title=\"&lt;img src=x onerror=alert(1)>\">t</a>\r\n";
        // Comment text is left in place, but its "<" is escaped too.
        QTest::newRow("comment content") << "<!-- <img onerror=x> -->ok"
                                         << "<!-- &lt;img onerror=x> -->ok\r\n";
        // "<!-->" is a whole comment, so the tag after it is real and loses its handler.
        QTest::newRow("comment closed at once") << "<!--><img src=x onerror=alert(1)>-->"
                                                << "<!--><img src=x >-->\r\n";
        QTest::newRow("comment closed by --!>") << "<!-- a --!><b onclick=x>"
                                                << "<!-- a --!><b >\r\n";
        QTest::newRow("declaration ends at the first >")
            << "<!DOCTYPE x \"><img src=x onerror=alert(1)>\">"
            << "<!DOCTYPE x \"><img src=x >\">\r\n";
        // The textarea's content runs to the first "</textarea>", even inside what looks like a
        // quoted value. The tag after it is real, and the "<" inside the raw text is escaped.
        QTest::newRow("raw text ends where the browser ends it")
            << "<textarea><a title=\"</textarea><img src=x onerror=alert(1)>\">"
            << "<textarea>&lt;a title=\"</textarea><img src=x >\">\r\n";
        // A "<" inside an attribute name does not start a new tag. Per this row, the name holding
        // it is dropped with the handler.
        QTest::newRow("a < inside an attribute name") << "<a x<img src=x onerror=alert(1)>"
                                                      << "<a  src=x >\r\n";
        // A name that begins with "=" is removed along with the handler and the values that follow
        // it.
        QTest::newRow("a name that begins with =") << "<a title onclick=x =y b=\"1\"=z>"
                                                   << "<a title   b=\"1\">\r\n";
        // Per this row, a tag whose name holds a "<" is dropped whole, along with the "meta" it
        // contains.
        QTest::newRow("a < inside a tag name") << "x<a<meta http-equiv=refresh>y"
                                               << "xy\r\n";
        // Empty input gives empty output, with no line end added.
        QTest::newRow("empty") << ""
                               << "";
        // CR, LF and CR LF all become CR LF, and a final line end is added.
        QTest::newRow("lines joined with CR LF") << "a\rb\nc"
                                                 << "a\r\nb\r\nc\r\n";
    }
    void stripEventAttrs()
    {
        QFETCH(QString, html);
        QFETCH(QString, result);
        QCOMPARE(StripEventAttrs(html), result);
    }

    void stripActiveContent_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("result");
        QTest::newRow("iframe with its content") << "a<iframe src=\"https://x\">fallback</iframe>b"
                                                 << "ab";
        // Per this row, an iframe without its end tag loses only its tag and keeps the following
        // text.
        QTest::newRow("unclosed iframe keeps the text") << "<iframe src=x>text"
                                                        << "text";
        // An unclosed script at the end keeps its text "b" here. In the import tests, unclosed
        // scripts lose the rest.
        QTest::newRow("script and style as well")
            << "<script>a()</script>1<STYLE>p{}</style >2<script>b"
            << "12b";
        // The object's tags go, but its content stays, "param" included.
        QTest::newRow("object keeps its fallback")
            << "<object data=x.swf><param name=a value=b>Fallback</object>"
            << "<param name=a value=b>Fallback";
        QTest::newRow("applet keeps its fallback") << "<applet code=A>Alt</applet>"
                                                   << "Alt";
        // Only the form's own tags go, so its fields and text remain.
        QTest::newRow("form keeps its fields") << "<form action=\"/s\"><input name=q></form>"
                                               << "<input name=q>";
        QTest::newRow("frames") << "<frameset rows=\"*\"><frame src=a></frameset>"
                                << "";
        QTest::newRow("head elements")
            << "<meta http-equiv=refresh content=\"0;url=x\"><base href=x><link rel=stylesheet "
               "href=x>1<embed src=x>"
            << "1";
        QTest::newRow("similar names stay") << "<metadata>m</metadata><formula>f</formula>"
                                            << "<metadata>m</metadata><formula>f</formula>";
        QTest::newRow("plain link stays") << "<a href=\"https://ok.example/?a=1\">x</a>"
                                          << "<a href=\"https://ok.example/?a=1\">x</a>";
        QTest::newRow("relative address stays") << "<a href=\"/docs/javascript:x\">x</a>"
                                                << "<a href=\"/docs/javascript:x\">x</a>";
        // A link with a script address loses its href and its handler. The blanks between them
        // stay.
        QTest::newRow("handler and address together")
            << "<a href=\"javascript:alert(1)\" onclick=x>y</a>"
            << "<a  >y</a>";
        QTest::newRow("button formaction") << "<button formaction=\"javascript:x\">b</button>"
                                           << "<button >b</button>";
        // An embedded raster image in an image's src is kept as it is.
        QTest::newRow("embedded image stays") << "<img src=\"data:image/png;base64,AAAA\" alt=i>"
                                              << "<img src=\"data:image/png;base64,AAAA\" alt=i>";
        QTest::newRow("embedded images in a candidate list stay")
            << "<img srcset=\"a.png 1x, DATA:image/jpeg;base64,AAAA 2x\" src=data:image/gif,x>"
            << "<img srcset=\"a.png 1x, DATA:image/jpeg;base64,AAAA 2x\" src=data:image/gif,x>";
        QTest::newRow("embedded SVG image goes") << "<img src=\"data:image/svg+xml,<svg/>\" alt=i>"
                                                 << "<img  alt=i>";
        // References are decoded before the test, so "&colon;" and "&#43;" still spell an SVG
        // image type and the src goes.
        QTest::newRow("SVG written with references goes")
            << "<img src=\"data&colon;image/SVG&#43;xml;base64,AAAA\">"
            << "<img >";
        QTest::newRow("other data in an image goes") << "<img src=\"data:text/html,x\">"
                                                     << "<img >";
        // An image type with no ";" or "," after it does not count as embedded image data.
        QTest::newRow("image type without a body goes") << "<img src=\"data:image/png\">"
                                                        << "<img >";
        // A candidate list is dropped whole when any of its entries is not a raster image.
        QTest::newRow("non-image data in a candidate list goes")
            << "<img srcset=\"a.png 1x, data:image/svg+xml,x 2x\"><source "
               "srcset=\"javascript:x\"><img srcset=\"a.png, data:text/html,x\">"
            << "<img ><source ><img >";
        // Raster image data is allowed only where an image is loaded. A link href, an input's src
        // and a video's src all lose it.
        QTest::newRow("image data outside an image goes")
            << "<a href=\"data:image/png;base64,AAAA\">a</a><input type=image "
               "src=\"data:image/png,x\"><video poster=x src=\"data:image/png,x\"></video>"
            << "<a >a</a><input type=image ><video poster=x ></video>";
        QTest::newRow("svg link") << "<svg><a xlink:href=\"javascript:x\"><text>t</text></a></svg>"
                                  << "<svg><a ><text>t</text></a></svg>";
        // The name that begins with "=" would give the address to the link once the one
        // between them goes.
        QTest::newRow("an address that an attribute's name holds")
            << "<a href <=\"\"=javascript:alert(1)>x</a><a href onclick=x =vbscript:y>z</a>"
            << "<a href >x</a><a href  >z</a>";
        // An animation can set an address through "values", so a script address there goes too.
        QTest::newRow("svg animation of an address")
            << "<svg><a><animate attributeName=href values=\"javascript:alert(1)\"/>t</a></svg>"
            << "<svg><a><animate attributeName=href />t</a></svg>";
    }
    void stripActiveContent()
    {
        QFETCH(QString, html);
        QFETCH(QString, result);
        // Non-empty results end with CR LF, as in StripEventAttrs, so the table can list them
        // without it.
        QCOMPARE(StripActiveContent(html),
                 result.isEmpty() ? result : result + QStringLiteral("\r\n"));
    }

    // Each value is tried as a link's href. The link must lose the href exactly when a browser
    // would run or load the value as script or data.
    void scriptAddressesAsBrowsersReadThem_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("script");
        QTest::newRow("plain") << "javascript:alert(1)" << true;
        QTest::newRow("mixed case") << "JaVaScRiPt:x" << true;
        QTest::newRow("leading blanks and controls") << " \x01\tjavascript:x" << true;
        QTest::newRow("tab inside") << "jav\tascript:x" << true;
        QTest::newRow("numeric reference") << "&#106;avascript:x" << true;
        // The row expects the leading zeros and the missing semicolon still to give "j".
        QTest::newRow("reference without semicolon") << "&#0000106avascript:x" << true;
        QTest::newRow("hex reference of a tab") << "jav&#x09;ascript:x" << true;
        QTest::newRow("named colon") << "javascript&colon;x" << true;
        QTest::newRow("named tab") << "java&Tab;script:x" << true;
        QTest::newRow("vbscript") << "vbscript:msgbox" << true;
        QTest::newRow("data") << "DATA:text/html,x" << true;
        // Only the start of the address decides, so "javascript:" in a path stays.
        QTest::newRow("https") << "https://example.com/javascript:x" << false;
        QTest::newRow("relative") << "javascript.html" << false;
        QTest::newRow("mailto") << "mailto:a@example.com" << false;
    }
    void scriptAddressesAsBrowsersReadThem()
    {
        QFETCH(QString, value);
        QFETCH(bool, script);
        const QString html = QStringLiteral("<a href=\"") + value + QStringLiteral("\">x</a>");
        const QString out = StripActiveContent(html);
        // Only the presence of "href" is checked. A kept address is not compared character by
        // character.
        QCOMPARE(out.contains(QStringLiteral("href")), !script);
    }

    void corpusOfActiveContent()
    {
        const QString corpus =
            QString::fromUtf8(SampleBytes(QStringLiteral("html/active-vectors.txt")));
        // The raw corpus must produce findings. Otherwise a checker that saw nothing would let
        // every row below pass.
        QVERIFY(!ActiveContentIn(corpus).isEmpty()); // the checker sees the vectors
        QString title;
        // Each line of the corpus is converted on its own, and then the whole corpus at once.
        for (const QString& vector : importer::SplitLines(corpus)) {
            // Each conversion starts from the same title value, since ConvertHTML takes the title
            // by reference.
            title = QStringLiteral("t");
            const QString body = importer::ConvertHTML(vector, title);
            QVERIFY2(ActiveContentIn(body).isEmpty(),
                     qPrintable(vector + QStringLiteral(" -> ") + body + QStringLiteral(": ") +
                                ActiveContentIn(body).join(u',')));
            // The body must also have a UTF-8 form; on this see the fuzz helper's surrogate rule.
            QVERIFY(IsValidUTF8(body));
        }
        const QString whole = importer::ConvertHTML(corpus, title);
        QCOMPARE(ActiveContentIn(whole), QStringList());
        const QString fine = QStringLiteral(
            "<a href=\"https://example.com/\" target=\"_blank\" rel=\"noopener\">fine</a>");
        // A plain link with its target and rel passes unchanged, so the cleaning keeps ordinary
        // attributes.
        QCOMPARE(importer::ConvertHTML(fine, title), fine);
    }

    void importSavedPage()
    {
        QString title;
        const QString body = ImportHTML(SamplePath(QStringLiteral("html/saved-page.html")), title);
        // The title's references are decoded, "&" and the dash included.
        QCOMPARE(title, QStringLiteral("Meeting in Zürich & what follows – Example News"));
        // The whole body is compared with a stored expected file.
        QCOMPARE(body,
                 QString::fromUtf8(SampleBytes(QStringLiteral("html/saved-page.expected.html"))));
        QVERIFY(IsValidUTF8(body));
    }

    // Pages written by a document converter and by a documentation stylesheet (which breaks
    // every tag before its ">"): their titles' references are decoded, their bodies end
    // without the end tags of body and page.
    void importProducedPages_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("document converter")
            << "html/pandoc.html"
            << "Costs & Benefits – 2024"
            << "<header id=\"title-block-header\">"
            << "role=\"doc-backlink\">↩︎</a></p></li>\r\n</ol>\r\n</section>";
        QTest::newRow("documentation stylesheet") << "html/docbook.htm"
                                                  << "Short title & more"
                                                  << "<DIV\r\nCLASS=\"ARTICLE\"\r\n>"
                                                  << "Text of the page.</P\r\n></DIV\r\n>";
    }
    void importProducedPages()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QString gotTitle;
        // Only the body's start and end are compared. On failure, the first or last 200 characters
        // are printed.
        const QString body = ImportHTML(SamplePath(file), gotTitle);
        QCOMPARE(gotTitle, title);
        QVERIFY2(body.startsWith(start), qPrintable(body.left(200)));
        QVERIFY2(body.endsWith(end), qPrintable(body.right(200)));
    }

    void importFragmentWithoutBody()
    {
        QString title;
        const QString body = ImportHTML(SamplePath(QStringLiteral("html/fragment.htm")), title);
        QCOMPARE(title, QStringLiteral("Fragment title"));
        // Without a body element the whole fragment is the body. The title element, inline style,
        // references and comment all stay, and the line ends become CR LF.
        QCOMPARE(body, QStringLiteral("<title>Fragment title</title>\r\n<h2>Notes</h2>\r\n"
                                      "<p style=\"color:#c00\">Kept <b>inline</b> style &amp; "
                                      "entities &copy;.</p>\r\n<!-- a comment stays -->\r\n\r\n"
                                      "<p>End</p>"));
    }

    void importEdgeCases_data()
    {
        ImportColumns();
        // A title that is only blanks counts as none, so the file name is used.
        QTest::newRow("blank title keeps the file name") << "<title>  </title><body>x</body>"
                                                         << "page"
                                                         << "x";
        // In the full import, an unclosed script takes everything after it, "p" elements included.
        QTest::newRow("unclosed script") << "<body><p>a</p><script>x<p>b</p></body>"
                                         << "page"
                                         << "<p>a</p>";
        QTest::newRow("custom elements named like script and style")
            << "<p>a</p><styled-box>b</styled-box><p>c</p><scripture-ref>Jn 3:16</scripture-ref>"
            << "page"
            << "<p>a</p><styled-box>b</styled-box><p>c</p><scripture-ref>Jn 3:16</scripture-ref>";
        // Once the scripts and the styles are removed only blanks remain, and the body is empty.
        QTest::newRow("only scripts: nothing to import")
            << "<html><body> <script>a()</script>\n<style>p{}</style> </body></html>"
            << "page"
            << "";
        // An empty body element gives an empty body, not the whole page as a fallback.
        QTest::newRow("empty body is not the whole page")
            << "<html><head><title>T</title></head><body></body></html>"
            << "T"
            << "";
        QTest::newRow("body handlers go with the body tag")
            << "<body onload=\"x()\"><p onclick=y>t</p></body>"
            << "page"
            << "<p >t</p>";
        // Removing the style forms a script tag, which is then removed up to its end tag.
        QTest::newRow("a script formed by removing a style")
            << "<scr<style>p{}</style>ipt>alert(1)</script>ok"
            << "page"
            << "ok";
        QTest::newRow("a tag the file ends in, trimmed, forms no element")
            << QString::fromUtf8("<p>x</p><embed\x01\x01 src=\"data:text/html,<script>a()</i", 51)
            << "page"
            << "<p>x</p>";
        QTest::newRow("empty file") << ""
                                    << "page"
                                    << "";
    }
    void importEdgeCases() { CheckImport(); }

    // End tags with a blank, a line break or a slash end the title, the scripts and the
    // styles; the title shows its character references decoded, on one line.
    void endTagsAndTitles_data()
    {
        ImportColumns();
        QTest::newRow("tags broken across lines, as a documentation stylesheet writes them")
            << "<HTML\n><HEAD\n><TITLE\n>Short title</TITLE\n></HEAD\n><BODY\n><P\n>Text</P\n>"
               "</BODY\n></HTML\n>"
            << "Short title"
            << "<P\r\n>Text</P\r\n>";
        QTest::newRow("a script end tag with a blank")
            << "<body><p>a</p><script>x()</script ><p>b</p></body>"
            << "page"
            << "<p>a</p><p>b</p>";
        QTest::newRow("a style end tag with a tab") << "<body><style>p{}</style\t><p>b</p></body>"
                                                    << "page"
                                                    << "<p>b</p>";
        QTest::newRow("end tags in capitals with a slash")
            << "<body><SCRIPT>x</SCRIPT/><STYLE>y</Style\r\n><p>c</p></body>"
            << "page"
            << "<p>c</p>";
        // As the row expects: "&copy" is decoded without its semicolon, "&notit;" gives "¬it;",
        // "&bogus;" stays, "&#x80;" gives "€" and "&#0;" gives U+FFFD.
        QTest::newRow("character references in the title")
            << "<title>Costs &amp; Benefits &mdash; &#8220;2024&#x201D; &copy 5 &notit; &bogus; "
               "&#x80;&#0;</title><body>x</body>"
            << "Costs & Benefits — “2024” © 5 ¬it; &bogus; €\uFFFD"
            << "x";
        // In the title, runs of blanks and line breaks become one space and the ends are trimmed.
        // The no-break space from "&nbsp;" is kept. The body keeps the raw title element.
        QTest::newRow("a title over several lines")
            << "<title>\n  Chapter 1.\r\n\tIntroduction &nbsp;\n</title><p>x</p>"
            << "Chapter 1. Introduction \u00A0"
            << "<title>\r\n  Chapter 1.\r\n\tIntroduction &nbsp;\r\n</title><p>x</p>";
        // "&lt" and "&gt" are decoded without a semicolon, but "&apos" is not.
        QTest::newRow("references without their semicolon")
            << "<title>1 &lt 2 &gt 0, it&apos;s &apos as written</title><body>x</body>"
            << "1 < 2 > 0, it's &apos as written"
            << "x";
        QTest::newRow("a title's end tag needs its name to end")
            << "<title>a</titles>b</title><body>c</body>"
            << "a</titles>b"
            << "c";
    }
    void endTagsAndTitles() { CheckImport(); }

    // The body is all that follows its start tag, without the end tags of the body and the
    // page, as a browser shows it.
    void contentAfterBody_data()
    {
        ImportColumns();
        QTest::newRow("a typesetter's page")
            << "<html><head><title>Paper</title></head><body>\n<h1>Paper</h1>\n</body>\n</html>\n"
               "<p><i>Ann Author</i></p>\n<p>The abstract.</p>\n"
            << "Paper"
            << "<h1>Paper</h1>\r\n\r\n\r\n<p><i>Ann Author</i></p>\r\n<p>The abstract.</p>";
        QTest::newRow("all content after an empty body") << "<body></body><p>Shown</p>"
                                                         << "page"
                                                         << "<p>Shown</p>";
        // The end tags of body and page are dropped in any case, with a blank, a line break or a
        // slash.
        QTest::newRow("end tags in any case and form") << "<body>a</BODY >b</html\n>c</body/>d"
                                                       << "page"
                                                       << "abcd";
        QTest::newRow("a page without a body element") << "<p>x</p></body></html>"
                                                       << "page"
                                                       << "<p>x</p>";
        // "bodyguard" and "htmlx" are other names, so their tags stay.
        QTest::newRow("similar names stay") << "<body><bodyguard>a</bodyguard></htmlx></body>"
                                            << "page"
                                            << "<bodyguard>a</bodyguard></htmlx>";
        // Content after the body is cleaned like the rest, so its script and style go.
        QTest::newRow("a script after the body is removed")
            << "<body>a</body><script>x()</script><style>p{}</style>b"
            << "page"
            << "ab";
    }
    void contentAfterBody() { CheckImport(); }

    // The body's and the title's tags are found as a browser finds them: not inside comments,
    // scripts or other raw text; the title is the first element named exactly "title".
    void tagsAsTheBrowserFindsThem_data()
    {
        ImportColumns();
        QTest::newRow("a comment in the head holding a body tag")
            << "<html><head><title>T</title><!-- <body> FAKE --></head><body class=\"b\">"
               "<p>Real</p></body></html>"
            << "T"
            << "<p>Real</p>";
        QTest::newRow("a comment holding a title")
            << "<head><!-- <title>Old</title> --><title>New</title></head><body>x</body>"
            << "New"
            << "x";
        QTest::newRow("comments end as the browser ends them")
            << "<!-- <title>A</title> --!><!--><title>B</title><!---><body>x<!-- <body>y -->"
            << "B"
            << "x<!-- &lt;body>y -->";
        // Everything after "<!--" is comment, so the body is empty and the title falls back to the
        // file name.
        QTest::newRow("a comment never closed hides the rest") << "<!-- <body>x"
                                                               << "page"
                                                               << "";
        QTest::newRow("a script in the head writing a body tag")
            << "<head><script>document.write('<body><title>S</title>')</script><title>T</title>"
               "</head><body>x</body>"
            << "T"
            << "x";
        QTest::newRow("a title's text holding a body tag")
            << "<title>a <body> b</title><p>x</p>"
            << "a <body> b"
            << "<title>a &lt;body> b</title><p>x</p>";
        QTest::newRow("a custom element whose name starts with title")
            << "<titlebar>TB</titlebar><p>x</p>"
            << "page"
            << "<titlebar>TB</titlebar><p>x</p>";
        QTest::newRow("a drawing's title in the body")
            << "<html><head></head><body><svg><title>Chart</title><rect/></svg></body></html>"
            << "page"
            << "<svg><title>Chart</title><rect/></svg>";
        QTest::newRow("a drawing's title in a page without head and body")
            << "<p>Intro</p><svg><title>Chart</title></svg>"
            << "page"
            << "<p>Intro</p><svg><title>Chart</title></svg>";
        QTest::newRow("after the head's elements")
            << "<!DOCTYPE html><html lang=en><head><meta charset=utf-8><link rel=icon href=i>"
               "<style>p{}</style><base href=x><noscript></noscript><title>T</title><body>x"
            << "T"
            << "x";
        // Content before a body tag has started the body already: the tag starts nothing.
        QTest::newRow("a body tag after the page's content")
            << "<meta charset=utf-8><p>hello</p>\n<body class=\"b\"><p>after</p></body>"
            << "page"
            << "<p>hello</p>\r\n<p>after</p>";
        QTest::newRow("a body tag after text") << "Intro <body>more"
                                               << "page"
                                               << "Intro more";
        // The page's title is its first title element, also one after text.
        QTest::newRow("a \"<\" that is text before the title") << "< <title>T</title><p>x</p>"
                                                               << "T"
                                                               << "&lt; <title>T</title><p>x</p>";
    }
    void tagsAsTheBrowserFindsThem() { CheckImport(); }

    // Inside a drawing or a formula, an element written "<name/>" is closed at once, also a
    // script, a style or a title (in HTML they would hold the rest of the page as their text);
    // HTML inside a drawing's foreignObject, or after an HTML element that ends the drawing,
    // reads as HTML again.
    void drawingsAndFormulas_data()
    {
        ImportColumns();
        QTest::newRow("a letter whose header icon has an empty style")
            << "<html><head><title>Letter</title></head><body><svg width=\"24\" height=\"24\" "
               "viewBox=\"0 0 24 24\"><defs><style/></defs><circle cx=\"12\" cy=\"12\" "
               "r=\"10\"/></svg>\n<h1>Dear Ms Kowalski</h1>\n<p>Thank you.</p>\n"
               "<p>Yours sincerely</p></body></html>"
            << "Letter"
            << "<svg width=\"24\" height=\"24\" viewBox=\"0 0 24 24\"><defs></defs><circle "
               "cx=\"12\" cy=\"12\" r=\"10\"/></svg>\r\n<h1>Dear Ms Kowalski</h1>\r\n<p>Thank "
               "you.</p>\r\n<p>Yours sincerely</p>";
        QTest::newRow("a script with an address in a formula")
            << "<math><mi>x</mi><script href=\"a.js\" /></math><p>after</p>"
            << "page"
            << "<math><mi>x</mi></math><p>after</p>";
        QTest::newRow("a title and a text area closed at once")
            << "<svg><title/><textarea/><rect/></svg><p>shown</p>"
            << "page"
            << "<svg><title/><textarea/><rect/></svg><p>shown</p>";
        QTest::newRow("an empty style, then a handler")
            << "<svg><style/><img src=x onerror=alert(1)></svg><p>b</p>"
            << "page"
            << "<svg><img src=x ></svg><p>b</p>";
        // The "/" belongs to the unquoted value "x/", so the style is not closed at once. Its
        // content up to "</style>" goes with it.
        QTest::newRow("a slash in an unquoted value closes nothing")
            << "<svg><style media=x/>p{}</style></svg><p>b</p>"
            << "page"
            << "<svg></svg><p>b</p>";
        QTest::newRow("HTML in a drawing's foreign object")
            << "<svg><foreignObject><style/><p>hidden</p></foreignObject></svg>"
            << "page"
            << "<svg><foreignObject>";
        QTest::newRow("after a paragraph ends the drawing") << "<svg><p>x</p><style/><p>hidden</p>"
                                                            << "page"
                                                            << "<svg><p>x</p>";
        QTest::newRow("after the drawing's end tag") << "<p>a</p><svg></svg><style/><p>hidden</p>"
                                                     << "page"
                                                     << "<p>a</p><svg></svg>";
    }
    void drawingsAndFormulas() { CheckImport(); }
};

} // namespace

// Returns a new HTML test object; the caller owns it through the unique_ptr.
std::unique_ptr<QObject> NewHTMLTest()
{
    return std::make_unique<THTMLTest>();
}

#include "test_html.moc"
