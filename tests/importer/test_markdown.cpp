// Markdown and plain-text import. The expected results are what the cmark-gfm program (Debian
// package cmark-gfm, run with "-e table -e footnotes --hardbreaks") gives for the same text, with
// every line ended by CR + LF, except where the importer's own rules say otherwise: raw HTML is
// shown as text and HTML comments are dropped, a link or image whose address would run script keeps
// only its text, a leading front matter block is preformatted text, and the title is the first
// level-1 heading as written.
#include "importer.h"
#include "importer_p.h"
#include "importertests.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Builds an expected result from UTF-8 lines, ending every line, the last one included, with CR +
// LF, so Lines({"a", "b"}) gives "a\r\nb\r\n" and an empty list gives an empty string.
QString Lines(std::initializer_list<const char*> ALines)
{
    QString s;
    for (const char* line : ALines)
        s += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return s;
}

// The text with every line feed made CR + LF.
QString CRLF(const QByteArray& AText)
{
    QString s = QString::fromUtf8(AText);
    // Each line feed becomes CR + LF, so "a\nb\n" turns into "a\r\nb\r\n", matching the line ends
    // the converter writes.
    s.replace(u'\n', QStringLiteral("\r\n"));
    return s;
}

// Resets the title to "notes" before each conversion, so every row starts from the same file-name
// title. ATitle is both input and output: rows with no usable level-1 heading expect "notes" back,
// and a heading whose text equals it is passed over. The source is split into lines first, then
// converted.
QString Convert(const QString& ASource, QString& ATitle)
{
    ATitle = QStringLiteral("notes");
    return importer::ConvertMarkdown(importer::SplitLines(ASource), ATitle);
}

// Data-driven QtTest object: for each slot with a matching _data slot, QTest runs the slot once
// per row added there, and QFETCH reads that row's columns by name and type.
class TMarkdownTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the Markdown source, the title expected after conversion and the expected
    // HTML body.
    void blocks_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("html");
        // The title keeps the heading's source text with its emphasis markers, while the body
        // renders them. The second level-1 heading does not replace the first as title.
        QTest::newRow("first heading is the title, markers and all")
            << "# A *big* day\n# Later"
            << "A *big* day" << Lines({"<h1>A <em>big</em> day</h1>", "<h1>Later</h1>"});
        // A heading equal to the starting title "notes" is not taken as the title, so the next
        // level-1 heading becomes it.
        QTest::newRow("heading equal to the file name lets the next one in")
            << "# notes\n# Real title"
            << "Real title" << Lines({"<h1>notes</h1>", "<h1>Real title</h1>"});
        // An empty level-1 heading still gives an empty h1 but does not become the title.
        QTest::newRow("empty heading keeps the file name")
            << "# \n# Next"
            << "Next" << Lines({"<h1></h1>", "<h1>Next</h1>"});
        // Seven hashes go past the sixth level, and "#x" has no space after the marker, so both
        // stay paragraph text joined by a hard break.
        QTest::newRow("levels up to six")
            << "###### six\n####### seven\n#x"
            << "notes" << Lines({"<h6>six</h6>", "<p>####### seven<br />", "#x</p>"});
        // Leading blanks of a continuation line are dropped: "  two" becomes "two" after the
        // break, and the blank line starts a new paragraph.
        QTest::newRow("lines of a paragraph")
            << "one\n  two\n\nthree"
            << "notes" << Lines({"<p>one<br />", "two</p>", "<p>three</p>"});
        // Each CR + LF counts as one line end: no stray CR reaches the output, and the final line
        // end adds no empty line.
        QTest::newRow("an address block in CR + LF lines, a line each")
            << "Client: Maria Kowalski\r\n14 Orchard Lane\r\nNorthbridge NB4 7QT\r\n"
            << "notes"
            << Lines({"<p>Client: Maria Kowalski<br />", "14 Orchard Lane<br />",
                      "Northbridge NB4 7QT</p>"});
        // The blank line ends the list and the quote, so "z" is a top-level paragraph rather than
        // part of either.
        QTest::newRow("blank line closes list and quote")
            << "- a\n\n> q\n\nz"
            << "notes"
            << Lines({"<ul>", "<li>a</li>", "</ul>", "<blockquote>", "<p>q</p>", "</blockquote>",
                      "<p>z</p>"});
        // Items separated by a blank line stay in one list but make it loose, so each item's text
        // is wrapped in its own paragraph.
        QTest::newRow("bullet items apart make one loose list")
            << "- a\n\n- b"
            << "notes"
            << Lines({"<ul>", "<li>", "<p>a</p>", "</li>", "<li>", "<p>b</p>", "</li>", "</ul>"});
        QTest::newRow("numbered items apart make one loose list")
            << "1. a\n\n2. b"
            << "notes"
            << Lines({"<ol>", "<li>", "<p>a</p>", "</li>", "<li>", "<p>b</p>", "</li>", "</ol>"});
        // Unlike list items, quotes separated by a blank line do not join: the result is two
        // blockquote elements.
        QTest::newRow("quotes apart are two quotes")
            << "> a\n\n> b"
            << "notes"
            << Lines({"<blockquote>", "<p>a</p>", "</blockquote>", "<blockquote>", "<p>b</p>",
                      "</blockquote>"});
        // A different bullet character starts a new list, while "1." and "2024." share the same
        // delimiter and so continue one ordered list.
        QTest::newRow("another bullet or numbers start another list")
            << "- a\n* b\n1. c\n2024. d"
            << "notes"
            << Lines({"<ul>", "<li>a</li>", "</ul>", "<ul>", "<li>b</li>", "</ul>", "<ol>",
                      "<li>c</li>", "<li>d</li>", "</ol>"});
        // No blank follows the dot in "3.14", so it is not a list marker.
        QTest::newRow("a decimal number is text") << "3.14 is pi"
                                                  << "notes" << Lines({"<p>3.14 is pi</p>"});
        QTest::newRow("paragraph closed before a list")
            << "text\n- item"
            << "notes" << Lines({"<p>text</p>", "<ul>", "<li>item</li>", "</ul>"});
        // Dashes directly under "a" make a level-2 heading instead of a rule. " ***" with one
        // leading blank and "___" are rules.
        QTest::newRow("rules, and dashes under text make a heading")
            << "a\n---\n ***\n___"
            << "notes" << Lines({"<h2>a</h2>", "<hr />", "<hr />"});
        // The info string becomes a language-cpp class. The code keeps its two leading blanks and
        // its empty line, and "<" and "&" are escaped inside it.
        QTest::newRow("fence with a language keeps indentation and escapes")
            << "```cpp\n  if (a<b && c)\n\n```\nafter"
            << "notes"
            << Lines({"<pre><code class=\"language-cpp\">  if (a&lt;b &amp;&amp; c)", "",
                      "</code></pre>", "<p>after</p>"});
        // An opening fence closes the list before it. With no closing fence, everything to the end
        // of the input is code, so "#" is not read as a heading.
        QTest::newRow("unclosed fence runs to the end")
            << "- item\n```\n# not a heading"
            << "notes"
            << Lines({"<ul>", "<li>item</li>", "</ul>", "<pre><code># not a heading",
                      "</code></pre>"});
        // Raw HTML is escaped and shown as text rather than passed through.
        QTest::newRow("markup is escaped")
            << "<script>alert(1)</script>"
            << "notes" << Lines({"<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>"});
        // Empty input gives an empty body and leaves the title as it was set.
        QTest::newRow("empty") << ""
                               << "notes"
                               << "";
        // Lines holding only blanks and tabs give no output, not even empty paragraphs.
        QTest::newRow("blank lines only") << "\n  \n\t\n"
                                          << "notes"
                                          << "";
    }
    // Checks the body first and then the title that Convert returns through its reference
    // argument.
    void blocks()
    {
        QFETCH(QString, source);
        QFETCH(QString, title);
        QFETCH(QString, html);
        QString gotTitle;
        QCOMPARE(Convert(source, gotTitle), html);
        QCOMPARE(gotTitle, title);
    }

    // Snippets in the style of real README files, each read as CommonMark reads it.
    void commonMark_data()
    {
        // This table has no title column; commonMark does not check the title.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("html");
        // Four blanks of indentation after a blank line make a code block. The indentation is
        // removed, and the code ends before the unindented "Done.".
        QTest::newRow("indented code block")
            << "Use it for a shell:\n\n    $ export PYENV_VERSION=pypy-2.2.1\n    $ pyenv "
               "shell\n\nDone."
            << Lines({"<p>Use it for a shell:</p>", "<pre><code>$ export PYENV_VERSION=pypy-2.2.1",
                      "$ pyenv shell", "</code></pre>", "<p>Done.</p>"});
        // Underscores inside words never open emphasis, so both names stay as written.
        QTest::newRow("underscores inside words")
            << "Set $PYENV_BUILD_ROOT or pass -DGTEST_HAS_PTHREAD=1 to the build."
            << Lines({"<p>Set $PYENV_BUILD_ROOT or pass -DGTEST_HAS_PTHREAD=1 to the build.</p>"});
        // Neither lone asterisk finds a matching partner, so both stay literal. The backtick pair
        // still makes a code span.
        QTest::newRow("unmatched asterisks")
            << "Import with `use` as in use foo::*; and match *-patterns here."
            << Lines({"<p>Import with <code>use</code> as in use foo::*; and match *-patterns "
                      "here.</p>"});
        // A backslash before punctuation is dropped and the character kept, so "[!TIP]" stays
        // plain text inside the quote.
        QTest::newRow("backslash escapes")
            << "> \\[!TIP]\n> Builds for x86\\_64 and \\*nix."
            << Lines({"<blockquote>", "<p>[!TIP]<br />", "Builds for x86_64 and *nix.</p>",
                      "</blockquote>"});
        // In autolinks, "&" is escaped in both the address and the text. A bare mail address gets
        // a "mailto:" address but keeps its text.
        QTest::newRow("autolinks")
            << "Read <https://example.com/a_b?x=1&y=2> or write to <dev@example.org>."
            << Lines({"<p>Read <a href=\"https://example.com/a_b?x=1&amp;y=2\">"
                      "https://example.com/a_b?x=1&amp;y=2</a> or write to <a "
                      "href=\"mailto:dev@example.org\">dev@example.org</a>.</p>"});
        // "=" underlines make h1 and "-" underlines make h2. The line directly after the second
        // heading becomes a paragraph of its own.
        QTest::newRow("setext headings")
            << "Setup\n=====\n\nNotes\n-----\ntext"
            << Lines({"<h1>Setup</h1>", "<h2>Notes</h2>", "<p>text</p>"});
        // The indented line and the unindented lazy line both continue the first item, each after
        // a hard break, until the next bullet starts a second item.
        QTest::newRow("list item with continued lines")
            << "* first item\n  goes on here\nand lazily here\n* second item"
            << Lines({"<ul>", "<li>first item<br />", "goes on here<br />", "and lazily here</li>",
                      "<li>second item</li>", "</ul>"});
        // These are full, collapsed and shortcut references. Label matching ignores case, so
        // "[Guide]" finds the "[guide]" definition. Definitions themselves produce no output.
        QTest::newRow("reference links and their definitions")
            << "See [the guide][guide], [INSTALL][] and [Guide].\n\n[guide]: "
               "https://example.com/guide \"The guide\"\n[INSTALL]: INSTALL"
            << Lines({"<p>See <a href=\"https://example.com/guide\" title=\"The guide\">the "
                      "guide</a>, <a href=\"INSTALL\">INSTALL</a> and <a "
                      "href=\"https://example.com/guide\" title=\"The guide\">Guide</a>.</p>"});
        // A used footnote gets the next number and a superscript link. Its text goes into a
        // section appended after the body, ending with a link back to the reference.
        QTest::newRow("footnote reference")
            << "Older kernels may work[^1].\n\n[^1]: Binaries are built on RHEL 8."
            << Lines({"<p>Older kernels may work<sup class=\"footnote-ref\"><a href=\"#fn-1\" "
                      "id=\"fnref-1\" data-footnote-ref>1</a></sup>.</p>",
                      "<section class=\"footnotes\" data-footnotes>", "<ol>", "<li id=\"fn-1\">",
                      "<p>Binaries are built on RHEL 8. <a href=\"#fnref-1\" "
                      "class=\"footnote-backref\" data-footnote-backref aria-label=\"Back to "
                      "content\">\xe2\x86\xa9</a></p>",
                      "</li>", "</ol>", "</section>"});
        // Notes are numbered by their first reference in the text, not by definition order: a is 1
        // and b is 2. A second reference to a gets the id "fnref-a-2", and a's note ends with one
        // back link per reference, the second marked with a superscript 2.
        QTest::newRow("footnotes numbered in the order of the text, around a table")
            << "First[^a].\n\nThen[^b] before a table\n| x |\n|---|\n| y[^a] |\n\n[^b]: "
               "Bee.\n[^a]: Ay."
            << Lines(
                   {"<p>First<sup class=\"footnote-ref\"><a href=\"#fn-a\" id=\"fnref-a\" "
                    "data-footnote-ref>1</a></sup>.</p>",
                    "<p>Then<sup class=\"footnote-ref\"><a href=\"#fn-b\" id=\"fnref-b\" "
                    "data-footnote-ref>2</a></sup> before a table</p>",
                    "<table>",
                    "<thead>",
                    "<tr>",
                    "<th>x</th>",
                    "</tr>",
                    "</thead>",
                    "<tbody>",
                    "<tr>",
                    "<td>y<sup class=\"footnote-ref\"><a href=\"#fn-a\" id=\"fnref-a-2\" "
                    "data-footnote-ref>1</a></sup></td>",
                    "</tr>",
                    "</tbody>",
                    "</table>",
                    "<section class=\"footnotes\" data-footnotes>",
                    "<ol>",
                    "<li id=\"fn-a\">",
                    "<p>Ay. <a href=\"#fnref-a\" class=\"footnote-backref\" data-footnote-backref "
                    "aria-label=\"Back to content\">\xe2\x86\xa9</a> <a href=\"#fnref-a-2\" "
                    "class=\"footnote-backref\" data-footnote-backref aria-label=\"Back to "
                    "content\">\xe2\x86\xa9<sup class=\"footnote-ref\">2</sup></a></p>",
                    "</li>",
                    "<li id=\"fn-b\">",
                    "<p>Bee. <a href=\"#fnref-b\" class=\"footnote-backref\" data-footnote-backref "
                    "aria-label=\"Back to content\">\xe2\x86\xa9</a></p>",
                    "</li>",
                    "</ol>",
                    "</section>"});
        // "---:" right-aligns the second column in the header and every row. Padding blanks inside
        // cells are trimmed.
        QTest::newRow("pipe table")
            << "| Platform | Tier |\n| -------- | ---: |\n| Linux    | 1    |\n| AIX      | 2    |"
            << Lines({"<table>", "<thead>", "<tr>", "<th>Platform</th>",
                      "<th align=\"right\">Tier</th>", "</tr>", "</thead>", "<tbody>", "<tr>",
                      "<td>Linux</td>", "<td align=\"right\">1</td>", "</tr>", "<tr>",
                      "<td>AIX</td>", "<td align=\"right\">2</td>", "</tr>", "</tbody>",
                      "</table>"});
    }
    // Besides the exact HTML, checks that the output is valid UTF-8, since some rows expect
    // non-ASCII characters in the footnote back links.
    void commonMark()
    {
        QFETCH(QString, source);
        QFETCH(QString, html);
        QString title;
        const QString got = Convert(source, title);
        QCOMPARE(got, html);
        QVERIFY(IsValidUTF8(got));
    }

    // Read in pieces of a few bytes, so that every block is a stretch of its own: what is used
    // before it is defined further on still gives what the whole text gives.
    void acrossStretches_data()
    {
        // The same source is expected to give the same HTML for every piece size used by
        // acrossStretches.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("html");
        // The link is used before its definition, which only appears in a later stretch. The line
        // end inside the two-line title is kept in the title attribute.
        QTest::newRow("a link defined later, its title over two lines")
            << "See [the guide] first.\n\nMore text.\n\n[the guide]: /guide \"A title\nover two "
               "lines\"\n"
            << Lines({"<p>See <a href=\"/guide\" title=\"A title",
                      "over two lines\">the guide</a> "
                      "first.</p>",
                      "<p>More text.</p>"});
        // The footnote and the reference link are both defined after use. The link used inside the
        // note resolves too, and that note's own reference numbers the second note as 2. The blank
        // inside the angle-bracketed address is encoded as %20, and the parenthesised title is
        // accepted.
        QTest::newRow("footnotes and a link defined later, one inside a note")
            << "Claim[^late] and [x][] here.\n\nMiddle.\n\n[^late]: Note with [x][] and a "
               "ref[^two].\n\n[^two]: Second.\n\n[x]: <https://example.com/x y> (paren title)\n"
            << Lines({"<p>Claim<sup class=\"footnote-ref\"><a href=\"#fn-late\" id=\"fnref-late\" "
                      "data-footnote-ref>1</a></sup> and <a href=\"https://example.com/x%20y\" "
                      "title=\"paren title\">x</a> here.</p>",
                      "<p>Middle.</p>", "<section class=\"footnotes\" data-footnotes>", "<ol>",
                      "<li id=\"fn-late\">",
                      "<p>Note with <a href=\"https://example.com/x%20y\" title=\"paren "
                      "title\">x</a> and a ref<sup class=\"footnote-ref\"><a href=\"#fn-two\" "
                      "id=\"fnref-two\" data-footnote-ref>2</a></sup>. <a href=\"#fnref-late\" "
                      "class=\"footnote-backref\" data-footnote-backref aria-label=\"Back to "
                      "content\">\xe2\x86\xa9</a></p>",
                      "</li>", "<li id=\"fn-two\">",
                      "<p>Second. <a href=\"#fnref-two\" class=\"footnote-backref\" "
                      "data-footnote-backref aria-label=\"Back to content\">\xe2\x86\xa9</a></p>",
                      "</li>", "</ol>", "</section>"});
        // Used labels match their definitions only after full case folding, both for a link and
        // for a footnote. The footnote's id and number follow the definition's spelling "MASSE",
        // not the spelling at the reference.
        QTest::newRow("labels folded as the library folds them: \"\xc3\x9f\" as \"ss\", a ligature")
            << "[Stra\xc3\x9f"
               "e]: /u\n\nSome text.\n\n[STRASSE] and [\xef\xac\x81"
               "x] and "
               "[^Ma\xc3\x9f"
               "e]\n\n[fix]: /f\n\n[^MASSE]: note\n"
            << Lines({"<p>Some text.</p>",
                      "<p><a href=\"/u\">STRASSE</a> and <a href=\"/f\">\xef\xac\x81"
                      "x</a> and "
                      "<sup class=\"footnote-ref\"><a href=\"#fn-MASSE\" id=\"fnref-MASSE\" "
                      "data-footnote-ref>1</a></sup></p>",
                      "<section class=\"footnotes\" data-footnotes>", "<ol>",
                      "<li id=\"fn-MASSE\">",
                      "<p>note <a href=\"#fnref-MASSE\" class=\"footnote-backref\" "
                      "data-footnote-backref aria-label=\"Back to content\">\xe2\x86\xa9</a></p>",
                      "</li>", "</ol>", "</section>"});
        // "[^]" is empty after the caret and "[^a b]" contains a blank, so neither is a footnote
        // label. Both are ordinary reference links, and only "[^ok]" makes a note.
        QTest::newRow("labels starting with ^ that name links, not footnotes")
            << "Use [^] and [^a b] and [^ok].\n\n[^ok]: Note.\n\n[^]: /caret\n[^a b]: /spaced\n"
            << Lines({"<p>Use <a href=\"/caret\">^</a> and <a href=\"/spaced\">^a b</a> and <sup "
                      "class=\"footnote-ref\"><a href=\"#fn-ok\" id=\"fnref-ok\" "
                      "data-footnote-ref>1</a></sup>.</p>",
                      "<section class=\"footnotes\" data-footnotes>", "<ol>", "<li id=\"fn-ok\">",
                      "<p>Note. <a href=\"#fnref-ok\" class=\"footnote-backref\" "
                      "data-footnote-backref aria-label=\"Back to content\">\xe2\x86\xa9</a></p>",
                      "</li>", "</ol>", "</section>"});
        // A definition inside the text of a footnote that is never referenced still counts, and it
        // wins over the later definition of the same label. The unused note itself gives no
        // section.
        QTest::newRow("the first of two definitions, in an unused footnote's text")
            << "Use [foo].\n\n[^n1]: [foo]: /first \"First\"\n\nMore.\n\n[foo]: /second "
               "\"Second\"\n"
            << Lines({"<p>Use <a href=\"/first\" title=\"First\">foo</a>.</p>", "<p>More.</p>"});
        // Blanks and line ends inside a label collapse when matching, so both uses find the
        // two-line definition. The link text keeps its hard break.
        QTest::newRow("a label over two lines")
            << "Use [Foo\nBar] and [foo bar].\n\nMore.\n\n[foo\n  bar]: /multi \"Multi\"\n"
            << Lines({"<p>Use <a href=\"/multi\" title=\"Multi\">Foo<br />",
                      "Bar</a> and <a "
                      "href=\"/multi\" title=\"Multi\">foo bar</a>.</p>",
                      "<p>More.</p>"});
        // Quote markers on continued lines are removed before labels are matched, so "[foo\n]"
        // matches "foo" and "[Bar\nbaz]" matches the definition in the last quote. That quote
        // holds only the definition, so it comes out as an empty blockquote.
        QTest::newRow("labels over lines of a quote")
            << "[foo]: /u \"T\"\n\nx\n\n> quote with [foo\n> ]and more, [Bar\n> baz] too\n\ny\n\n> "
               "[bar\n> baz]: /bb\n"
            << Lines({"<p>x</p>", "<blockquote>",
                      "<p>quote with <a href=\"/u\" title=\"T\">foo<br />",
                      "</a>and more, <a href=\"/bb\">Bar<br />", "baz</a> too</p>", "</blockquote>",
                      "<p>y</p>", "<blockquote>", "</blockquote>"});
    }
    // Writes the source to a file and imports it with pieces of 1, 7, 64 and PieceBytes bytes. A
    // 1-byte piece splits every multi-byte character, and every piece size must give the same
    // HTML. The title is not checked here.
    void acrossStretches()
    {
        QFETCH(QString, source);
        QFETCH(QString, html);
        // The temporary directory and the file written into it are removed when the slot returns.
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("t.md"), source.toUtf8());
        QString title;
        for (const qsizetype pieceBytes :
             {qsizetype(1), qsizetype(7), qsizetype(64), importer::PieceBytes})
            QCOMPARE(importer::ImportMarkdownFile(path, title, pieceBytes), html);
    }

    // Where the importer's own rules decide rather than CommonMark.
    void ownRules_data()
    {
        // Rows where the importer's own rules, not CommonMark, decide the expected output.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("html");
        // An inline comment is removed but the blanks on both sides stay, giving two blanks in
        // "Text  goes on". A comment running over a blank line is removed whole, and a line
        // holding only a comment gives nothing.
        QTest::newRow("HTML comments are dropped")
            << "<!--lint disable final-definition-->\n\nText <!-- no lint --> goes on.\n\n<!-- a "
               "note\n\nover lines -->\nafter"
            << "notes" << Lines({"<p>Text  goes on.</p>", "<p>after</p>"});
        // The lines of the block are escaped, quotes included, and joined by hard breaks. The
        // second line keeps its two leading blanks, unlike paragraph continuation lines in
        // blocks_data.
        QTest::newRow("an HTML block is text, line by line")
            << "<div align=\"center\">\n  <img src=\"logo.png\" onerror=\"alert(1)\">\n</div>"
            << "notes"
            << Lines({"<p>&lt;div align=&quot;center&quot;&gt;<br />",
                      "  &lt;img src=&quot;logo.png&quot; onerror=&quot;alert(1)&quot;&gt;<br />",
                      "&lt;/div&gt;</p>"});
        // Inline tags are escaped just like block HTML.
        QTest::newRow("inline HTML is text") << "Press <kbd>Ctrl</kbd> now"
                                             << "notes"
                                             << Lines({"<p>Press &lt;kbd&gt;Ctrl&lt;/kbd&gt; "
                                                       "now</p>"});
        // Addresses with the javascript scheme (in any letter case) or the vbscript scheme, even
        // inside angle brackets, leave only the text or alt text as plain text. The raster data
        // image keeps its img element.
        QTest::newRow("script addresses keep only the text")
            << "[click](javascript:alert(1)), ![x](JavaScript:alert(2)), [v](<vbscript:msgbox>), "
               "![dot](data:image/png;base64,iVBORw0KGgo=)"
            << "notes"
            << Lines({"<p>click, x, v, <img src=\"data:image/png;base64,iVBORw0KGgo=\" "
                      "alt=\"dot\" /></p>"});
        // A first line of "---" with a closing "---" makes preformatted text with its quotes
        // escaped. The heading after it is then the first level-1 heading and becomes the title.
        QTest::newRow("front matter is preformatted text")
            << "---\ntitle: \"Notes\"\ntags: [a, b]\n---\n\n# Heading"
            << "Heading"
            << Lines({"<pre><code>---", "title: &quot;Notes&quot;", "tags: [a, b]", "---",
                      "</code></pre>", "<h1>Heading</h1>"});
        // The front matter may also be closed by a line of three dots.
        QTest::newRow("front matter may end with three dots")
            << "---\ndate: 2024-01-02\n...\ntext"
            << "notes"
            << Lines({"<pre><code>---", "date: 2024-01-02", "...", "</code></pre>", "<p>text</p>"});
        // With no closing line, "---" is an ordinary rule and the rest is a paragraph.
        QTest::newRow("no front matter without its closing line")
            << "---\ntitle: x"
            << "notes" << Lines({"<hr />", "<p>title: x</p>"});
        // "---" only opens front matter on the first line. Here the first "---" is a rule, and the
        // second underlines "a: b" as a level-2 heading.
        QTest::newRow("no front matter after the first line")
            << "Text\n\n---\na: b\n---"
            << "notes" << Lines({"<p>Text</p>", "<hr />", "<h2>a: b</h2>"});
        // The title joins the heading's two lines with one blank and keeps the markers, while the
        // body keeps a hard break between them.
        QTest::newRow("a heading over two lines is a title of one")
            << "A *long*\ntitle\n===\n# Later"
            << "A *long* title"
            << Lines({"<h1>A <em>long</em><br />", "title</h1>", "<h1>Later</h1>"});
        // Only a top-level heading can become the title: the quoted h1 is passed over in favour of
        // "Real".
        QTest::newRow("a heading inside a quote is no title")
            << "> # Quoted\n\n# Real"
            << "Real"
            << Lines({"<blockquote>", "<h1>Quoted</h1>", "</blockquote>", "<h1>Real</h1>"});
    }
    void ownRules()
    {
        QFETCH(QString, source);
        QFETCH(QString, title);
        QFETCH(QString, html);
        QString gotTitle;
        QCOMPARE(Convert(source, gotTitle), html);
        QCOMPARE(gotTitle, title);
    }

    void inlineMarkup_data()
    {
        // Inline markup only: the expected HTML has no paragraph wrapper and no line end.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("html");
        // Asterisks between digits can still open and close emphasis, unlike underscores inside
        // words, so "3" is emphasised.
        QTest::newRow("product") << "2*3*4"
                                 << "2<em>3</em>4";
        QTest::newRow("underscores inside a name") << "snake_case_name"
                                                   << "snake_case_name";
        QTest::newRow("strong without closer") << "**word"
                                               << "**word";
        // Three asterisks on each side give emphasis outside strong emphasis.
        QTest::newRow("strong emphasis") << "***a*** b"
                                         << "<em><strong>a</strong></em> b";
        QTest::newRow("both strong forms") << "**b** and __u__"
                                           << "<strong>b</strong> and <strong>u</strong>";
        QTest::newRow("emphasis inside strong") << "**a *b* c**"
                                                << "<strong>a <em>b</em> c</strong>";
        // The code span's content is escaped but not parsed, so "*c*" stays literal while "*d*"
        // after it becomes emphasis.
        QTest::newRow("code span is not converted") << "`a<b *c*` *d*"
                                                    << "<code>a&lt;b *c*</code> <em>d</em>";
        // Without a closing backtick the backtick stays literal, and "&" is still escaped.
        QTest::newRow("unclosed code span") << "`x & y"
                                            << "`x &amp; y";
        // In the address "&" becomes "&amp;" and each quote becomes %22. The link text is parsed,
        // so "*site*" is emphasised.
        QTest::newRow("link with escaped address")
            << "[the *site*](https://x.example/?a=1&b=\"2\")"
            << "<a href=\"https://x.example/?a=1&amp;b=%222%22\">the <em>site</em></a>";
        QTest::newRow("link without closing parenthesis") << "[text](unclosed"
                                                          << "[text](unclosed";
        // The blank between "]" and "(" keeps this from being an inline link, so both brackets
        // stay text.
        QTest::newRow("bracket not followed by parenthesis") << "[a] (b)"
                                                             << "[a] (b)";
        QTest::newRow("script address keeps only the text") << "[click](javascript:alert(1))"
                                                            << "click";
        // The text ends in a character stored as a surrogate pair. With no closer the asterisks
        // stay literal, and the output must still be valid UTF-8.
        QTest::newRow("no closer before a character outside the BMP") << "**ab😀"
                                                                      << "**ab😀";
        // Apostrophes are left as they are; "&", "<", ">" and double quotes are escaped.
        QTest::newRow("characters") << "a & b < c > d \"q\" 'r'"
                                    << "a &amp; b &lt; c &gt; d &quot;q&quot; 'r'";
        // Only the last "[" before "](" opens the link, so the three brackets before it stay
        // literal.
        QTest::newRow("link text after the last [") << "[[[[x](y)"
                                                    << "[[[<a href=\"y\">x</a>";
    }
    void inlineMarkup()
    {
        QFETCH(QString, source);
        QFETCH(QString, html);
        // MDInline converts one piece of inline text without block structure.
        const QString got = MDInline(source);
        QCOMPARE(got, html);
        QVERIFY(IsValidUTF8(got));
    }

    // Excerpts of README files of Debian packages; the expected HTML files beside them are
    // cmark-gfm's result with the lines it writes for HTML comments removed. Read in small
    // pieces, so that they are read in many stretches (definitions and footnotes used before
    // they are defined included), they give the same.
    void readmes_data()
    {
        // Each row names a sample file pair under markdown/ and gives the expected title. Where
        // the title equals the name, the importer is expected to keep the file's name because no
        // level-1 heading is taken.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("setext headings, reference links, autolinks, list items going on")
            << "git-readme"
            << "Git - fast, scalable, distributed revision control system";
        QTest::newRow("setext headings, indented code, blank lines of blanks") << "httplib2-readme"
                                                                               << "Introduction";
        QTest::newRow("pipe tables, footnotes, HTML comments") << "nodejs-platforms"
                                                               << "nodejs-platforms";
        QTest::newRow("underscores inside words, nested lists, mail autolinks")
            << "iso-codes-changes"
            << "iso-codes-changes";
    }
    // Imports each sample in whole and then in pieces of 1, 64 and 4096 bytes, expecting the same
    // body and title every time.
    void readmes()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        const QString path = SamplePath(QStringLiteral("markdown/%1.md").arg(name));
        const QString html =
            CRLF(SampleBytes(QStringLiteral("markdown/%1.expected.html").arg(name)));
        // The size check makes sure the expected file was actually read with content, so a missing
        // sample cannot pass by comparing empty results.
        QVERIFY(html.size() > 1000);
        QString gotTitle;
        QCOMPARE(ImportMarkdown(path, gotTitle), html);
        QCOMPARE(gotTitle, title);
        // The int values in this list are widened to qsizetype for the piece-size argument.
        for (const qsizetype pieceBytes : {1, 64, 4096}) {
            QCOMPARE(importer::ImportMarkdownFile(path, gotTitle, pieceBytes), html);
            QCOMPARE(gotTitle, title);
        }
    }

    // A paragraph far longer than the stretches a file is read in is cut into stretches, joined
    // again into one paragraph; the expected paragraph is made of cmark-gfm's result for one
    // unit of it.
    void longParagraphs_data()
    {
        // unit is repeated to make the file, unitHtml is the expected HTML for one unit, and sep
        // is what the expected result puts between two consecutive units.
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("unitHtml");
        QTest::addColumn<QString>("sep");
        // Each unit ends with a lone CR, a line end of its own, so units are joined by hard
        // breaks. The last CR ends the paragraph without a trailing break.
        QTest::newRow("lines ended by carriage returns alone")
            << "A line of text, ended the old way.\r"
            << "A line of text, ended the old way."
            << "<br />\r\n";
        // Each unit ends with a blank, so the whole file is one line whose units are separated by
        // single blanks; the final trailing blank is trimmed.
        QTest::newRow("one line of words") << "Some *emphasis* and `code` in a line "
                                           << "Some <em>emphasis</em> and <code>code</code> in "
                                              "a line"
                                           << " ";
        // With no blank anywhere, the units run together with nothing between them. At two
        // characters per unit there are 300000 units: one line of 600000 characters, with two
        // UTF-8 bytes each, and no blank to cut at.
        QTest::newRow("one line without a blank") << "\u00e9\u00f1"
                                                  << "\u00e9\u00f1"
                                                  << "";
        // Strong emphasis and a code span both cross a line end. Inside the code span the line end
        // becomes a blank, and each unit's final line end joins it to the next by a hard break.
        QTest::newRow("markup running over line ends")
            << "**bold\nover lines** and `code\nspan` too\n"
            << "<strong>bold<br />\r\nover lines</strong> and <code>code span</code> too"
            << "<br />\r\n";
    }
    void longParagraphs()
    {
        QFETCH(QString, unit);
        QFETCH(QString, unitHtml);
        QFETCH(QString, sep);
        // The number of units is chosen to give about 600000 characters; for the two-character
        // unit, 600000 / 2 gives 300000 repetitions.
        const int count = int(600000 / unit.size());
        QStringList parts;
        for (int k = 0; k < count; ++k)
            parts << unitHtml;
        QTemporaryDir dir;
        const QString path =
            WriteFile(dir, QStringLiteral("long.md"), unit.repeated(count).toUtf8());
        QString title;
        // Expects a single paragraph holding every unit joined by sep, however the file was cut
        // into stretches.
        QCOMPARE(ImportMarkdown(path, title), "<p>" + parts.join(sep) + "</p>\r\n");
    }

    // A numbered list of more than a megabyte without a blank line is read in stretches all the
    // same, each a list of its own that goes on with the numbers of the last.
    void longList()
    {
        // 100000 numbered lines, each with an item text repeating its own number, so the HTML of
        // any stretch boundary can be checked against its start.
        const int count = 100000;
        QByteArray text;
        QString oneList = QStringLiteral("<ol>\r\n");
        for (int k = 1; k <= count; ++k) {
            text += QByteArray::number(k) + ". item " + QByteArray::number(k) + "\n";
            oneList += QStringLiteral("<li>item %1</li>\r\n").arg(k);
        }
        oneList += QStringLiteral("</ol>\r\n");
        QTemporaryDir dir;
        QString title;
        QString body = ImportMarkdown(WriteFile(dir, QStringLiteral("list.md"), text), title);
        // Matches each place where one stretch's list closes and the next opens, capturing the
        // next list's start number and its first item's number.
        const QRegularExpression join(
            QStringLiteral("</ol>\r\n<ol start=\"(\\d+)\">\r\n<li>item (\\d+)<"));
        int joins = 0;
        // joins counts the boundaries. At each boundary the start number must equal the first
        // item's number, so a stretch ending at item 41234 must be followed by start="41235" and
        // "item 41235".
        for (auto m = join.globalMatch(body); m.hasNext(); ++joins) {
            const QRegularExpressionMatch match = m.next();
            QCOMPARE(match.captured(1), match.captured(2));
        }
        // At least one boundary proves the list was really read in more than one stretch.
        QVERIFY(joins >= 1);
        // Removing each boundary must leave exactly one list with all 100000 items in order.
        body.replace(QRegularExpression(QStringLiteral("</ol>\r\n<ol start=\"\\d+\">\r\n")),
                     QString());
        QCOMPARE(body, oneList);
    }

    // A table of more than a megabyte without a blank line is read in stretches all the same,
    // whose rows make one table again.
    void longTable()
    {
        // 80000 rows with emphasis in the first cell. k % 3 gives the second cell values 0, 1 and
        // 2 in turn.
        const int count = 80000;
        QByteArray text = "| Platform | Tier |\n| :-- | --: |\n";
        QString table =
            QStringLiteral("<table>\r\n<thead>\r\n<tr>\r\n<th align=\"left\">Platform</th>"
                           "\r\n<th align=\"right\">Tier</th>\r\n</tr>\r\n</thead>\r\n<tbody>\r\n");
        for (int k = 1; k <= count; ++k) {
            text +=
                "| linux *" + QByteArray::number(k) + "* | " + QByteArray::number(k % 3) + " |\n";
            table += QStringLiteral("<tr>\r\n<td align=\"left\">linux <em>%1</em></td>\r\n<td "
                                    "align=\"right\">%2</td>\r\n</tr>\r\n")
                         .arg(k)
                         .arg(k % 3);
        }
        table += QStringLiteral("</tbody>\r\n</table>\r\n");
        // The size check keeps the text above 1500000 bytes, so the table spans many stretches.
        QVERIFY(text.size() > 1500000);
        QTemporaryDir dir;
        QString title;
        // Expects one table with a single head and the left and right alignment carried to every
        // row of every stretch.
        QCOMPARE(ImportMarkdown(WriteFile(dir, QStringLiteral("table.md"), text), title), table);
    }

    // A footnote referred to in the header of a table read in stretches is referred to there once:
    // the header each later stretch starts with again goes when the rows are joined.
    void longTableNoteInHeader()
    {
        // The footnote reference sits in the header, which each later stretch repeats when the
        // rows are joined into one table.
        QByteArray text = "| Platform[^p] | Tier |\n| --- | --- |\n";
        for (int k = 1; k <= 40000; ++k)
            text += "| linux " + QByteArray::number(k) + " | 1 |\n";
        text += "\nLater[^p].\n\n[^p]: The note.\n";
        // The size check keeps the text above 786432 bytes.
        QVERIFY(text.size() > 3 * 256 * 1024);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("table.md"), text);
        QString title;
        const QString body = importer::ImportMarkdownFile(path, title, importer::PieceBytes);
        // The repeated headers must be dropped: one head, and the header's reference counted once
        // as "fnref-p".
        QCOMPARE(body.count(u"<thead>"), 1);
        QCOMPARE(body.count(u"id=\"fnref-p\""), 1);
        // The later paragraph's reference is therefore the note's second one, with id "fnref-p-2"
        // and the same number 1.
        QVERIFY(body.contains(u"<p>Later<sup class=\"footnote-ref\"><a href=\"#fn-p\" "
                              u"id=\"fnref-p-2\" data-footnote-ref>1</a></sup>.</p>"));
        // The note has two back links, one for each real reference, and none for the dropped
        // headers.
        QCOMPARE(body.count(u"class=\"footnote-backref\""), 2);
    }

    // An image's embedded data is kept or dropped by one rule in Markdown and HTML alike: raster
    // images of any type stay, SVG and other data go (the image keeps only its text).
    void embeddedImagesAsInHTML_data()
    {
        // Each row gives a data address and whether the image should keep it.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("kept");
        QTest::newRow("PNG") << "data:image/png;base64,iVBORw0KGgo=" << true;
        QTest::newRow("BMP") << "data:image/bmp;base64,Qk0=" << true;
        QTest::newRow("AVIF") << "data:image/avif;base64,AAAAIGZ0eXBhdmlm" << true;
        // The scheme is matched in any letter case, and data without ";base64" is still kept.
        QTest::newRow("an icon, the scheme in capitals") << "DATA:image/x-icon,AAAB" << true;
        QTest::newRow("SVG") << "data:image/svg+xml;base64,PHN2Zy8+" << false;
        QTest::newRow("a page") << "data:text/html,x" << false;
        // With no comma there is no data part, so the address is dropped.
        QTest::newRow("an image type without data") << "data:image/png" << false;
    }
    void embeddedImagesAsInHTML()
    {
        QFETCH(QString, address);
        QFETCH(bool, kept);
        QString title;
        // The HTML importer's result is checked only for a src attribute, which must be there
        // exactly when the row says the data is kept.
        const QString html =
            importer::ConvertHTML(QStringLiteral("<img src=\"%1\" alt=\"i\">").arg(address), title);
        QCOMPARE(html.contains(u"src="), kept);
        // In Markdown, a kept address gives the image element, and a dropped one leaves a
        // paragraph with only the alt text.
        QCOMPARE(Convert(QStringLiteral("![i](%1)").arg(address), title),
                 kept ? QStringLiteral("<p><img src=\"%1\" alt=\"i\" /></p>\r\n").arg(address)
                      : QStringLiteral("<p>i</p>\r\n"));
    }

    void importCaseNotes()
    {
        QString title;
        // The title keeps the first level-1 heading's markers, while the later "Not the title"
        // heading stays in the body only.
        const QString body =
            ImportMarkdown(SamplePath(QStringLiteral("markdown/case-notes.md")), title);
        QCOMPARE(title, QStringLiteral("Case *4711*: tenancy dispute"));
        // The expected body also shows the numbered item taking "3.14 is not an item." as a
        // continuation line, and lines with seven hashes or no blank after "#" staying paragraph
        // text.
        QCOMPARE(body,
                 Lines({"<h1>Case <em>4711</em>: tenancy dispute</h1>",
                        "<p>Client called on <strong>Monday</strong>; the landlord's letter<br />",
                        "arrived a day later.</p>",
                        "<h2>Open points</h2>",
                        "<ul>",
                        "<li>Deposit of 1,200 € not returned</li>",
                        "</ul>",
                        "<ul>",
                        "<li>Heating broken since <code>2023-11-02</code></li>",
                        "</ul>",
                        "<ul>",
                        "<li>See <a href=\"https://example.com/docs?id=7&amp;v=2\">the "
                        "contract</a></li>",
                        "</ul>",
                        "<ol>",
                        "<li>Ask for the meter readings</li>",
                        "<li>Write to the landlord<br />",
                        "3.14 is not an item.</li>",
                        "</ol>",
                        "<blockquote>",
                        "<p>The tenant shall keep the premises clean.<br />",
                        "Clause 7, <em>verbatim</em></p>",
                        "</blockquote>",
                        "<pre><code class=\"language-text\">  Date       Amount",
                        "  &lt;2024-01&gt;  120.00 &amp; more",
                        "</code></pre>",
                        "<hr />",
                        "<p>Second # heading<br />",
                        "#NoSpace stays text<br />",
                        "####### seven hashes</p>",
                        "<h1>Not the title</h1>"}));
    }

    void importPlainText()
    {
        QString title;
        // Imports a .txt file: the title is the file's base name "plain". Lines of a block are
        // joined by hard breaks, blocks become paragraphs, and "<", ">", "&" and quotes are
        // escaped.
        const QString body =
            ImportFileToHTML(SamplePath(QStringLiteral("markdown/plain.txt")), title);
        QCOMPARE(title, QStringLiteral("plain"));
        QCOMPARE(body, Lines({"<p>First sentence of a plain note.<br />",
                              "Second line of the same block.</p>",
                              "<p>A new block with &lt;angle&gt; &amp; &quot;quotes&quot;.</p>"}));
    }
};

} // namespace

// The test class sits in an anonymous namespace, so this function is the only way to create it
// from outside this file; the caller owns the returned object.
std::unique_ptr<QObject> NewMarkdownTest()
{
    return std::make_unique<TMarkdownTest>();
}

#include "test_markdown.moc"
