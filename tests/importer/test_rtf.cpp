// RTF import.
#include "importer.h"
#include "importer_p.h"
#include "importertests.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Wraps AInner in ADepth opening braces and as many closing ones, so Nested(2, "x") gives "{{x}}"
// and the braces always balance.
QByteArray Nested(int ADepth, const QByteArray& AInner)
{
    return QByteArray(ADepth, '{') + AInner + QByteArray(ADepth, '}');
}

// The columns of the conversion tables: the RTF and the paragraphs it gives.
void ConversionColumns()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("html");
}

// Shared body of the table-driven slots: converts the row's RTF with importer::ConvertRTF and
// expects exactly the row's paragraphs, then also requires IsValidUTF8 to accept the result. It
// reads the rtf and html columns, so the matching _data slot must have called ConversionColumns.
void CheckConversion()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, html);
    const QString got = importer::ConvertRTF(rtf);
    QCOMPARE(got, html);
    QVERIFY(IsValidUTF8(got));
}

// QTest runs each slot named x once per row of the table that x_data fills. Most slots only call
// CheckConversion on in-memory RTF; the slots without a table import files through ImportRTF and
// also check the title it reports.
class TRTFTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs an RTF fragment with the paragraphs expected from it. Many rows are built so
    // that any text wrongly kept or dropped changes a single joined word such as "ab" or "abcd".
    void convert_data()
    {
        ConversionColumns();
        // Both \par and \line end a paragraph here, giving three paragraphs and no line break
        // inside any of them.
        QTest::newRow("paragraphs") << QByteArray("{\\rtf1 One.\\par Two.\\line Three.}")
                                    << Paras({"One.", "Two.", "Three."});
        // The font, color and style tables, the info group, a picture's hex data and an object all
        // give nothing, so "Body" is the only text.
        QTest::newRow("tables and info produce nothing")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                          "{\\stylesheet{Normal;}}{\\info{\\title T}{\\author A}}Body"
                          "{\\pict\\pngblip 89504e47}{\\object x}}")
            << Paras({"Body"});
        // The hyperlink's starred instruction gives nothing, while the field's result joins the
        // sentence around it, so the paragraph stays whole.
        QTest::newRow("field result without instruction")
            << QByteArray("{\\rtf1 See {\\field{\\*\\fldinst HYPERLINK \"http://x\"}"
                          "{\\fldrslt the link}} now}")
            << Paras({"See the link now"});
        // Every group opened by \* is dropped together with its nested groups, even one with an
        // unknown word. The text between the groups therefore joins up as "abcd".
        QTest::newRow("a starred group is skipped whole")
            << QByteArray("{\\rtf1 a{\\*\\generator Riched20 10.0;}b{\\*\\unknown x{y}z}c"
                          "{\\*\\bkmkstart mark}d{\\*\\bkmkend mark}}")
            << Paras({"abcd"});
        // One row per word, named after it by addRow's format. Each word opens a group holding
        // text, a nested group and a \par. The expected "ab" shows that none of it survives, not
        // even the paragraph break.
        for (const char* word : {"header", "headerl", "headerr", "headerf", "footer", "footerl",
                                 "footerr", "footerf", "listtable", "listoverridetable", "rsidtbl",
                                 "xmlnstbl", "themedata", "colorschememapping", "datastore",
                                 "latentstyles", "generator", "bkmkstart", "bkmkend"})
            QTest::addRow("no body text in %s", word)
                << QByteArray("{\\rtf1 a{\\") + word + " hidden{x}\\par}b}" << Paras({"ab"});
        // Even without the star, and without a \rtf1 header, the instruction's text is not shown;
        // only the result "link" is.
        QTest::newRow("a field instruction without a star shows nothing")
            << QByteArray("{\\field{\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}")
            << Paras({"link"});
        // A star on the result group does not hide it: the "1" stays between "a" and "b".
        QTest::newRow("a field result in a starred group is read")
            << QByteArray("{\\rtf1 a{\\field{\\*\\fldinst PAGE}{\\*\\fldrslt 1}}b}")
            << Paras({"a1b"});
        // Here a field result sits inside a footer. The footer hides it, so "Page 7 of 9" is lost
        // along with the footer's own text.
        QTest::newRow("a field in a header shows nothing")
            << QByteArray("{\\rtf1{\\footer Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} of "
                          "9\\par}Body}")
            << Paras({"Body"});
        // "\bin5" and its delimiting blank are followed by five raw bytes, "}}{\{", which are
        // skipped rather than parsed as braces. The next "}" then closes the picture group. "\bin3
        // " skips "x\y", leaving "abc".
        QTest::newRow("binary data is skipped, braces in it too")
            << QByteArray("{\\rtf1 a{\\pict\\bin5 }}{\\{}b\\bin3 x\\yc}") << Paras({"abc"});
        // \bin asks for 99 bytes but only 3 remain. Conversion stops without error and keeps the
        // text read before it.
        QTest::newRow("binary data cut short at the end")
            << QByteArray("{\\rtf1 a\\bin99 xyz") << Paras({"a"});
        // A quote followed by "zz", which is not hex, gives nothing, while the "x" after it is
        // kept. The escaped bytes are read in the default Western code page, as the expected "é"
        // and curly quotes show.
        QTest::newRow("hex escapes in code page 1252")
            << QByteArray("{\\rtf1 caf\\'e9 \\'41 \\'93q\\'94 \\'zzx \\'0a}")
            << Paras({"café A “q” x"});
        // \ansicpg1251 switches the hex escapes to that code page, so the same kind of bytes now
        // give Cyrillic.
        QTest::newRow("hex escapes in another code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}")
            << Paras({"Привет"});
        // In a double-byte page, two escaped bytes form one character, and so do an escaped lead
        // byte and the raw letter "e" after it, giving "テ".
        QTest::newRow("double-byte code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'83e}") << Paras({"あテ"});
        // Bytes above 127 written raw are decoded like escaped ones, so 0xEF and 0x80 give "ï" and
        // "€".
        QTest::newRow("raw bytes in the code page")
            << QByteArray("{\\rtf1 na\xefve \x80 5}") << Paras({"naïve € 5"});
        // 8217 is 0x2019, the right single quote. With the default skip count of one, the "?"
        // fallback after it is dropped.
        QTest::newRow("unicode with replacement")
            << QByteArray("{\\rtf1 don\\u8217?t}") << Paras({"don’t"});
        QTest::newRow("unicode, negative") << QByteArray("{\\rtf1 \\u-255?!}") << Paras({"！!"});
        QTest::newRow("unicode skips by the uc count")
            << QByteArray("{\\rtf1\\uc2 \\u8364\\'80\\'80x{\\uc0\\u8364 y}\\u8364\\'80\\'80z}")
            << Paras({"€x€y€z"});
        QTest::newRow("skipping stops at a group")
            << QByteArray("{\\rtf1 {\\u8364}kept}") << Paras({"€kept"});
        // -10179 + 65536 = 55357 = 0xD83D, a high surrogate, and -8704 + 65536 = 56832 = 0xDE00, a
        // low one. Together they form U+1F600.
        QTest::newRow("surrogate pair")
            << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << Paras({"😀"});
        // A high surrogate with no low one after it becomes U+FFFD, and the text on both sides
        // stays.
        QTest::newRow("unpaired surrogate")
            << QByteArray("{\\rtf1 a\\u-10179?b}") << Paras({"a\uFFFDb"});
        // The control words for quotes, dashes and the bullet map to their characters, and \~ maps
        // to a no-break space U+00A0. The blank after each word is its delimiter, so the doubled
        // blanks leave one space.
        QTest::newRow("character words")
            << QByteArray("{\\rtf1 \\lquote a\\rquote  \\ldblquote b\\rdblquote  "
                          "1\\endash 2\\emdash 3\\bullet\\~x}")
            << Paras({"‘a’ “b” 1–2—3•\u00A0x"});
        // Only the \tab word gives a tab. A tab byte in the source is dropped, so "Sum" and "X"
        // join.
        QTest::newRow("tab word keeps words apart; a raw tab is dropped")
            << QByteArray("{\\rtf1 Name\\tab Sum\tX}") << Paras({"Name\tSumX"});
        QTest::newRow("escaped symbols")
            << QByteArray("{\\rtf1 \\{a\\} \\\\ \\-b\\_c\\:}") << Paras({"{a} \\ b‑c"});
        // The source's CR LF pairs are not text. The blank written before "that" is what separates
        // the words, and the LF before the closing brace adds nothing.
        QTest::newRow("source line breaks are not text")
            << QByteArray("{\\rtf1 a long line\r\n that goes on\\par\r\nnext\n}")
            << Paras({"a long line that goes on", "next"});
        // A lone CR or LF is also ignored, so the words on each side join. A backslash followed by
        // a CR, though, ends the paragraph.
        QTest::newRow("a lone carriage return or line feed is not text either")
            << QByteArray("{\\rtf1 one\rtwo\\\rthree\nfour}") << Paras({"onetwo", "threefour"});
        // A backslash before CR LF or before a lone LF acts like \par.
        QTest::newRow("backslash before a line break ends a paragraph")
            << QByteArray("{\\rtf1 one\\\r\ntwo\\\ntwo}") << Paras({"one", "two", "two"});
        // Each font's \fcharset chooses the code page for its escapes. The \'e9 after the groups
        // still uses \f1, giving "й". \plain goes back to the \deff0 font, which has charset 0,
        // and the unknown \f9 keeps that page, so the last two give "é".
        QTest::newRow("a font's character set selects the code page")
            << QByteArray(
                   "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                   "{\\f1\\froman\\fcharset204 Times Cyr;}{\\f2\\fcharset161{\\*\\panose 0}Greek;}"
                   "{\\f3\\fcharset238 CE;}{\\f4\\fcharset162 TR;}{\\f5\\fcharset177 HE;}"
                   "{\\f6\\fcharset178 AR;}{\\f7\\fcharset186 BA;}{\\f8\\fcharset222 TH;}}"
                   "\\f1 \\'cf\\'f0\\'e8 {\\f2 \\'e1}{\\f3 \\'b9}{\\f4 \\'fe}{\\f5 \\'f9}"
                   "{\\f6 \\'c7}{\\f7 \\'e0}{\\f8 \\'a1}\\'e9\\plain\\'e9\\f9\\'e9}")
            << Paras({"При αąşשاąกйéé"});
        // Four Asian charsets, each decoding a two-byte escape pair into one character.
        QTest::newRow("double-byte pages of a font")
            << QByteArray(
                   "{\\rtf1{\\fonttbl{\\f1\\fcharset128 J;}{\\f2\\fcharset134 S;}"
                   "{\\f3\\fcharset136 T;}{\\f4\\fcharset129 K;}}{\\f1 \\'82\\'a0}{\\f2 \\'d6\\'d0}"
                   "{\\f3 \\'a4\\'a4}{\\f4 \\'c7\\'d1}}")
            << Paras({"あ中中한"});
        // Set 0 is the Western code page whatever the document's is (as a word processor of
        // the system reads the file); the default set 1, or none, is the document's.
        QTest::newRow("a font of the Western or the default character set")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}"
                          "{\\f1\\fcharset1 Arial;}{\\f2 Arial;}}\\f0 caf\\'e9 \\f1 \\'e4\\'e0 "
                          "\\f2 \\'e4\\'e0}")
            << Paras({"café да да"});
        // The font's charset overrides the document's \ansicpg1251, so 77 decodes \'8e as "é" and
        // 163 decodes \'d5 as "Ơ".
        QTest::newRow("Macintosh and Vietnamese character sets")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset77 M;}"
                          "{\\f1\\fcharset163 V;}}{\\f0 caf\\'8e}{\\f1  \\'d5}}")
            << Paras({"café Ơ"});
        // A font named Symbol: its codes are the symbol font's Greek letters, arrows and
        // signs, written as bytes, as Unicode escapes of their value or as the private
        // characters above F000; the marks of a word processor's bullet list among them.
        QTest::newRow("the symbol font")
            << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Times;}"
                          "{\\f3\\fbidi\\froman\\fcharset2\\fprq2{\\*\\panose 05050102010706020507}"
                          "Symbol;}{\\f4{\\*\\falt Symbol}Symbola;}}"
                          "{\\listtext\\pard\\plain\\f3 \\'b7\\tab}a\\'e9\\par"
                          "{\\f3 a\\'ae\\u206\\'ce \\u-3913 ?\\u61623 ?}\\f4 ab\\'b7\\f0 a\\u206?}")
            << Paras({"•\taé", "α→∈ ••ab·aÎ"});
        // Wingdings: its bullets and signs, as bytes or as the private characters above
        // F000. Those characters in another font of symbols, and in a list's label whatever
        // its font (as a word processor writes its default bullet), are bullets; in a font of
        // text they stay.
        QTest::newRow("Wingdings and other fonts of symbols")
            << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Times;}"
                          "{\\f1\\fcharset2 Wingdings;}{\\f2\\fcharset2 Marlett;}"
                          "{\\f3\\fcharset0 OpenSymbol;}}"
                          "{\\listtext\\pard\\plain\\f1 \\'a7\\tab}a\\par"
                          "{\\listtext\\pard\\plain \\u61589\\'3f\\tab}b\\par"
                          "{\\f1 \\'d8\\u-3844 ?\\'95J}\\par"
                          "{\\f2 \\u61623 ?}{\\f3 \\u61607 ?}\\f0 \\u61623 ?}")
            << Paras({"▪\ta", "•\tb", "➢✓•☺", "••\uF0B7"});
        // Three top-level groups in one input, each switching the page with its own word. Their
        // text joins into a single paragraph.
        QTest::newRow("Macintosh and PC code pages")
            << QByteArray("{\\rtf1\\mac caf\\'8e}{\\rtf1\\pc \\'82t\\'82}{\\rtf1\\pca \\'d5}")
            << Paras({"caféétéı"});
        // The blank after "\fs24" is the word's delimiter. "-1" is a parameter of \b, and in
        // "\i0z" the letter "z" ends the parameter and is text.
        QTest::newRow("parameter and one blank belong to the word")
            << QByteArray("{\\rtf1\\fs24  x\\b-1 y\\i0z}") << Paras({"xyz"});
        // An escape cut off after one hex digit leaves that digit as text, giving "a4".
        QTest::newRow("escape cut short at the end")
            << QByteArray("{\\rtf1 a\\'4") << Paras({"a4"});
        // Input with no text gives an empty string, not an empty paragraph.
        QTest::newRow("control words only")
            << QByteArray("{\\rtf1\\ansi\\deff0\\pard\\par}") << QString();
        // Closing braces with nothing open are ignored, and groups left open at the end do not
        // lose their text.
        QTest::newRow("unbalanced braces") << QByteArray("}}a{{b") << Paras({"ab"});
        // 100 braces plus the \rtf1 group make 101 levels, yet the text still appears.
        QTest::newRow("deep nesting is text") << Nested(100, "{\\rtf1 deep}") << Paras({"deep"});
        // From the 64th level on an opening brace saves nothing, and a closing one restores
        // the most recently saved flag: here the one saved before the info group opened.
        QTest::newRow("beyond 63 levels")
            << QByteArray("{") + Nested(61, "{\\info hidden{x}shown}") + QByteArray("}")
            << Paras({"shown"});
    }
    // Runs once per row of convert_data.
    void convert() { CheckConversion(); }

    // Footnotes follow the paragraph of their mark; the text of a shape or frame stands where
    // the shape does, its properties never show.
    void footnotesAndShapes_data()
    {
        // Each row's expected paragraphs put a note's text after the paragraph that holds its
        // mark.
        ConversionColumns();
        // The \chftn inside the note shows the same number as the mark in the text. The note's
        // paragraph is emitted only after "goes on." ends its paragraph.
        QTest::newRow("a footnote as one word processor writes it")
            << QByteArray("{\\rtf1\\pard Text with a mark{\\cs15\\super\\chftn}{\\footnote "
                          "\\pard\\plain{\\cs15\\super\\chftn} The footnote text explains the "
                          "reference.\\par} goes on.\\par Next.}")
            << Paras({"Text with a mark1 goes on.", "1 The footnote text explains the reference.",
                      "Next."});
        // Even under \* the footnote is read. The \tab kept in its group shows up as a tab after
        // the number, and the source's CR LF pairs give nothing.
        QTest::newRow("a starred footnote without a closing paragraph")
            << QByteArray("{\\rtf1 A{{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain{\\tab "
                          "Note one.}\r\n}}\r\n} b\\par}")
            << Paras({"A1 b", "1\tNote one."});
        // Each \par inside a note starts a new paragraph of that note. The notes follow in order
        // after "xyz".
        QTest::newRow("two footnotes, one of two paragraphs")
            << QByteArray("{\\rtf1 x{\\footnote One.\\par Two.}y{\\footnote Three.}z}")
            << Paras({"xyz", "One.", "Two.", "Three."});
        // A footnote inside a header is hidden with the header, and its \par adds no paragraph
        // either.
        QTest::newRow("a footnote in a header shows nothing")
            << QByteArray("{\\rtf1{\\header H{\\footnote N\\par}\\par}Body}") << Paras({"Body"});
        // The file ends inside the footnote, yet the note's text is still emitted after the text
        // around it.
        QTest::newRow("a file that ends inside a footnote")
            << QByteArray("{\\rtf1 x{\\footnote cut") << Paras({"x", "cut"});
        // The \shptxt text is kept. The \sp property names and values are dropped, and so is the
        // \shprslt copy, so the box's text appears once.
        QTest::newRow("a text box: its text, no property values, no drawn copy")
            << QByteArray("{\\rtf1 Before\\par{\\shp{\\*\\shpinst\\shpleft0\\shptop0{\\sp{\\sn "
                          "shapeType}{\\sv 202}}{\\sp{\\sn wzName}{\\sv Text Box 1}}{\\shptxt "
                          "\\pard TEXT INSIDE A SHAPE\\par}}{\\shprslt{\\*\\do\\dobxcolumn"
                          "{\\dptxbxtext TEXT INSIDE A SHAPE\\par}}}}After}")
            << Paras({"Before", "TEXT INSIDE A SHAPE", "After"});
        // Even with no \* on it, the \shprslt group is dropped when \shptxt has already supplied
        // the text.
        QTest::newRow("the copy for readers without shapes is not read as well")
            << QByteArray("{\\rtf1{\\shp{\\*\\shpinst{\\shptxt boxed\\par}}{\\shprslt\\pard "
                          "boxed\\par}}After}")
            << Paras({"boxed", "After"});
        // A shape in mid-paragraph splits it: the text before it, the shape's text and the text
        // after it each form a paragraph.
        QTest::newRow("a frame inside a paragraph stands apart")
            << QByteArray("{\\rtf1 left {\\shp{\\*\\shpinst{\\shptxt boxed}}} right}")
            << Paras({"left", "boxed", "right"});
        QTest::newRow("a WordArt shape's text stands where the shape does")
            << QByteArray("{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 136}}{\\sp{\\sn "
                          "gtextUNICODE}{\\sv Word\\u8217\\'92s {\\b Art}\\'e9}}{\\sp{\\sn "
                          "gtextFont}{\\sv Arial Black}}{\\sp{\\sn posh}{\\sv 2}}}{\\shprslt{\\pict"
                          "\\wmetafile8 0100}}}b}")
            << Paras({"a", "Word’s Arté", "b"});
        // An empty gtextUNICODE value produces no paragraph and no split, so "a" and "b" join.
        QTest::newRow("a shape without text")
            << QByteArray("{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn "
                          "gtextUNICODE}{\\sv }}{\\sp{\\sn wzName}{\\sv Shape 1}}}}b}")
            << Paras({"ab"});
        // gtextUNICODE in a picture's properties, or in an \sp with no enclosing shape, gives
        // nothing.
        QTest::newRow("a text property outside a shape is not text")
            << QByteArray("{\\rtf1 a{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn gtextUNICODE}"
                          "{\\sv hidden}}}89504e47}}{\\sp{\\sn gtextUNICODE}{\\sv loose}}b}")
            << Paras({"ab"});
        // Only a property whose name is exactly gtextUNICODE counts, and its value is read only
        // after the name. Here the name given as a value, the longer name and the value set before
        // its name all give nothing.
        QTest::newRow("only the text property's value is read")
            << QByteArray("{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn wzDescription}{\\sv gtextUNICODE}}"
                          "{\\sp{\\sn gtextUNICODEx}{\\sv no}}{\\sp{\\sn gtextUNICODE}{\\sv Shown}}"
                          "{\\sp{\\sv before its name}{\\sn gtextUNICODE}}}}}")
            << Paras({"Shown"});
        // Inside a footer, even a shape's \shptxt is hidden.
        QTest::newRow("a shape in a footer shows nothing")
            << QByteArray("{\\rtf1{\\footer{\\shp{\\*\\shpinst{\\shptxt boxed\\par}}}}Body}")
            << Paras({"Body"});
        // Annotations and the footnote separator stay dropped like other starred groups.
        QTest::newRow("other starred groups stay skipped")
            << QByteArray("{\\rtf1 a{\\*\\atnid X}{\\*\\annotation comment}{\\*\\ftnsep"
                          "\\chftnsep}b}")
            << Paras({"ab"});
    }
    // Runs once per row of footnotesAndShapes_data.
    void footnotesAndShapes() { CheckConversion(); }

    // An automatic footnote mark (\chftn) shows its note's number in the text and at the start
    // of the note; the numbers count the marks in order, endnotes apart from footnotes, each in
    // the style and from the number the document sets. A mark of the author's own choosing is
    // text.
    void footnoteMarks_data()
    {
        ConversionColumns();
        // The template for one footnote: a superscript mark in the text, and the same mark at the
        // start of the note. "%1" is the note's text.
        const QByteArray note = "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Note %1.}";
        // Builds a document from header control words and a list of notes. Each note follows a
        // "w": a name beginning with 'E' becomes an endnote through \ftnalt, and any other name is
        // put into the template. For example, notes("", {"a"}) gives "{\rtf1
        // w{\super\chftn}{\footnote\pard{\super\chftn} Note a.}\par}".
        auto notes = [&](const char* AHeader, std::initializer_list<const char*> ANotes) {
            // The blank ends the header's last control word, so the first "w" is text.
            QByteArray rtf = QByteArray("{\\rtf1") + AHeader + " ";
            // QByteArray::replace changes its object in place, so copying the template first keeps
            // "%1" for the next note.
            for (const char* n : ANotes)
                rtf += QByteArray("w") + (n[0] == 'E' ? "{\\super\\chftn}{\\footnote\\ftnalt"
                                                        "\\pard{\\super\\chftn} Note E.}"
                                                      : QByteArray(note).replace("%1", n));
            return rtf + "\\par}";
        };
        // Three automatic marks are numbered 1 to 3 in the text, and each note repeats its own
        // number.
        QTest::newRow("counted in order")
            << notes("", {"a", "b", "c"})
            << Paras({"w1w2w3", "1 Note a.", "2 Note b.", "3 Note c."});
        // Endnotes are counted apart from footnotes. With \ftnnar and \aftnnrlc, footnotes use
        // figures and endnotes lower-case Roman, giving "w1wiw2wii".
        QTest::newRow("endnotes apart, in their own style")
            << notes("\\ftnnar\\aftnnrlc", {"a", "E", "b", "E"})
            << Paras({"w1wiw2wii", "1 Note a.", "i Note E.", "2 Note b.", "ii Note E."});
        // The section words \sftnnalc and \saftnnauc give lower-case letters for footnotes and
        // capitals for endnotes.
        QTest::newRow("an endnote's style set for the section")
            << notes("\\sectd\\sftnnalc\\saftnnauc", {"a", "E"})
            << Paras({"wawA", "a Note a.", "A Note E."});
        // Starting at 26, letters go from "z" to "aa", the first letter doubled.
        QTest::newRow("letters") << notes("\\ftnnalc\\ftnstart26", {"z", "aa"})
                                 << Paras({"wzwaa", "z Note z.", "aa Note aa."});
        // \ftnstart3 with upper-case Roman gives III and then IV.
        QTest::newRow("capital Roman numerals from a start")
            << notes("\\ftnnruc\\ftnstart3", {"a", "b"})
            << Paras({"wIIIwIV", "III Note a.", "IV Note b."});
        // Symbols cycle through four signs. The fifth note repeats the first one doubled, "**".
        QTest::newRow("symbols") << notes("\\ftnnchi", {"a", "b", "c", "d", "e"})
                                 << Paras({"w*w†w‡w§w**", "* Note a.", "† Note b.", "‡ Note c.",
                                           "§ Note d.", "** Note e."});
        // A style word without a known form still counts, in figures.
        QTest::newRow("the producers' other styles are counted in figures")
            << notes("\\ftnnzodiac", {"a"}) << Paras({"w1", "1 Note a."});
        // A literal "*" in the text and in the note stays as written and does not take a number,
        // so the automatic mark that follows it is still 1.
        QTest::newRow("a mark of the author's own and an automatic one")
            << QByteArray("{\\rtf1 x{\\super *}{\\footnote {\\super *} Starred.}y{\\super\\chftn}"
                          "{\\footnote {\\super\\chftn} Counted.}z\\par}")
            << Paras({"x*y1z", "* Starred.", "1 Counted."});
        // The second note has no mark in the text but still takes number 2 at its start. The third
        // has no \chftn, so no number is shown for it. Without the blank after \super, no space
        // follows the number, giving "1One.".
        QTest::newRow("a note without a mark in the text still counts")
            << QByteArray("{\\rtf1 x\\chftn{\\footnote\\chftn One.}y{\\footnote\\chftn Two.}z"
                          "{\\footnote Three.}\\par}")
            << Paras({"x1yz", "1One.", "2Two.", "Three."});
        // Neither the mark in the header nor the hidden one takes a number, so the one visible
        // mark is 1. \~ in the note gives a no-break space.
        QTest::newRow("a hidden mark or one in a header is not counted")
            << QByteArray("{\\rtf1{\\header{\\chftn}\\par}a{\\v\\chftn}b{\\super\\chftn}"
                          "{\\footnote\\chftn\\~N}\\par}")
            << Paras({"ab1", "1\u00A0N"});
        // The endnote takes the lower Roman "i" from its own \chftn, and the footnote after it
        // still starts at 1.
        QTest::newRow("an endnote's own mark, without one in the text")
            << QByteArray("{\\rtf1\\aftnnrlc x{\\footnote\\ftnalt\\chftn End.}y{\\super\\chftn}"
                          "{\\footnote{\\super\\chftn} Foot.}\\par}")
            << Paras({"xy1", "iEnd.", "1 Foot."});
        // The start words set each counter's first number separately: footnotes 3 then 4, the
        // endnote 7.
        QTest::newRow("where footnotes and endnotes start")
            << notes("\\ftnstart3\\aftnstart7", {"a", "E", "b"})
            << Paras({"w3w7w4", "3 Note a.", "7 Note E.", "4 Note b."});
        // A note in a group that is not shown (here a field's instruction) takes no mark.
        QTest::newRow("a note that is not shown leaves the mark to the next")
            << QByteArray(
                   "{\\rtf1\\aftnnrlc x{\\super\\chftn}{\\field{\\*\\fldinst{\\footnote\\ftnalt "
                   "E}}{\\fldrslt r}}{\\footnote{\\super\\chftn} F.}\\par}")
            << Paras({"x1r", "1 F."});
    }
    // Runs once per row of footnoteMarks_data.
    void footnoteMarks() { CheckConversion(); }

    // The marks of every style over starts where each style's form changes: Roman numerals'
    // subtractive pairs, letters and symbols repeated, figures where a style has no form.
    void noteNumbersInEachStyle_data()
    {
        // The suffix of a \ftnn style word, which the test appends after "\ftnn".
        QTest::addColumn<QByteArray>("style");
        // The expected mark for each start in the test's fixed list, in the same order.
        QTest::addColumn<QStringList>("marks");
        // Starts 4, 9, 14, 40 and 90 show subtractive Roman pairs, and 1994 gives "mcmxciv" in
        // Roman. In figures they appear unchanged.
        QTest::newRow("figures") << QByteArray("ar")
                                 << QStringList{"4", "9", "14", "40", "90", "400", "900", "1994"};
        QTest::newRow("lower Roman")
            << QByteArray("rlc")
            << QStringList{"iv", "ix", "xiv", "xl", "xc", "cd", "cm", "mcmxciv"};
        QTest::newRow("upper Roman")
            << QByteArray("ruc")
            << QStringList{"IV", "IX", "XIV", "XL", "XC", "CD", "CM", "MCMXCIV"};
        // As the rows show, letters repeat one letter: 40 = 26 + 14 gives the 14th letter twice,
        // "nn", and 90 = 3 × 26 + 12 gives the 12th letter four times, "llll". By 400 the mark
        // falls back to figures.
        QTest::newRow("lower letters")
            << QByteArray("alc") << QStringList{"d", "i", "n", "nn", "llll", "400", "900", "1994"};
        QTest::newRow("upper letters")
            << QByteArray("auc") << QStringList{"D", "I", "N", "NN", "LLLL", "400", "900", "1994"};
        // Four signs repeat: 9 = 2 × 4 + 1 gives the first sign three times, and 40 = 9 × 4 + 4
        // gives the fourth sign ten times. Already at 90 the mark is in figures.
        QTest::newRow("symbols") << QByteArray("chi")
                                 << QStringList{"§",  "***", "††††", "§§§§§§§§§§",
                                                "90", "400", "900",  "1994"};
    }
    void noteNumbersInEachStyle()
    {
        QFETCH(QByteArray, style);
        QFETCH(QStringList, marks);
        // Each start falls where some style's form changes, so one list exercises every style.
        const int starts[] = {4, 9, 14, 40, 90, 400, 900, 1994};
        // Each start's mark, as the text and the note both show it.
        static const QRegularExpression shown(
            QStringLiteral("^<p>x(.*)</p>\r\n<p>\\1 N\\.</p>\r\n$"));
        // The regular expression demands that the note's leading mark equal the text's mark
        // through the back reference, so a mismatch counts as a failure.
        QStringList got;
        for (const int start : starts) {
            // For style "rlc" and start 4 this gives "{\rtf1\ftnnrlc\ftnstart4 x{...}...", whose
            // expected mark is "iv".
            const QByteArray rtf = "{\\rtf1\\ftnn" + style + "\\ftnstart" +
                                   QByteArray::number(start) +
                                   " x{\\super\\chftn}{\\footnote{\\super\\chftn} N.}\\par}";
            const QString html = importer::ConvertRTF(rtf);
            const QRegularExpressionMatch m = shown.match(html);
            // On a mismatch, the whole output goes into the list in parentheses, so the failing
            // comparison shows what was produced instead of an empty capture.
            got << (m.hasMatch() ? m.captured(1) : "(" + html + ")");
        }
        // A single comparison over all eight starts, so a failure reports every mark at once.
        QCOMPARE(got, marks);
    }

    // A tracked deletion and hidden text give no text, up to their \deleted0 or \v0, a \plain
    // or the end of their group; an insertion is text.
    void deletedAndHiddenRuns_data()
    {
        ConversionColumns();
        // The deleted run, together with its trailing blank, gives nothing. The revised run is
        // ordinary text, so a single space is left on each side of it.
        QTest::newRow("a tracked deletion and insertion")
            << QByteArray("{\\rtf1 Start of sentence {\\deleted\\revauthdel1\\revdttmdel66696 "
                          "DELETEDWORDS }{\\revised\\revauth1\\revdttm66696 INSERTEDWORDS} end.}")
            << Paras({"Start of sentence INSERTEDWORDS end."});
        QTest::newRow("hidden text")
            << QByteArray("{\\rtf1 Visible {\\v HIDDEN}text.}") << Paras({"Visible text."});
        // The index entry sits in hidden groups inside a hidden group, so neither the entry nor
        // its nested \v text appears.
        QTest::newRow("an index entry")
            << QByteArray("{\\rtf1 Apples{\\v {\\xe {\\v Apples}}} are red.}")
            << Paras({"Apples are red."});
        // \deleted0 and \v0 end their runs at once, leaving "a", "c" and "e".
        QTest::newRow("turned off by a zero")
            << QByteArray("{\\rtf1 a\\deleted b\\deleted0 c\\v d\\v0 e}") << Paras({"ace"});
        // A single \plain ends both the hidden and the deleted state.
        QTest::newRow("turned off by plain")
            << QByteArray("{\\rtf1 a\\v\\deleted b\\plain c}") << Paras({"ac"});
        // Text stays out while either state is on: "c" is still deleted after \v0, so only "a" and
        // "d" remain.
        QTest::newRow("deleted and hidden until both end")
            << QByteArray("{\\rtf1 a\\v\\deleted b\\v0 c\\deleted0 d}") << Paras({"ad"});
        // Hex and Unicode escapes, symbol escapes, \tab, \bullet and \cell all give nothing while
        // hidden.
        QTest::newRow("no character of any kind")
            << QByteArray("{\\rtf1 a{\\v \\'e9\\u8364?\\~\\_\\{\\\\\\tab\\bullet\\cell x}b}")
            << Paras({"ab"});
        // The hidden \par still ends the paragraph, though "gone" is not shown.
        QTest::newRow("a hidden break still ends the line")
            << QByteArray("{\\rtf1 one{\\v gone\\par}two}") << Paras({"one", "two"});
        // Hidden text inside a note is dropped too, while the note's visible text follows the
        // paragraph of "x".
        QTest::newRow("hidden text in a footnote")
            << QByteArray("{\\rtf1 x{\\footnote shown{\\v  hidden}}}") << Paras({"x", "shown"});
    }
    // Runs once per row of deletedAndHiddenRuns_data.
    void deletedAndHiddenRuns() { CheckConversion(); }

    // Tables, page and section breaks as word processors write them: the row properties
    // before the cells and again in the group that ends the row, each cell's text ended by
    // \cell.
    void tablesAndBreaks_data()
    {
        // In the expected output, each table row is a single paragraph with a tab between its
        // cells.
        ConversionColumns();
        // The row definition written before the cells and again before \row: borders, widths and
        // the two \cellx edges. It is all control words and gives no text.
        const QByteArray rowProps =
            "\\trowd \\irow0\\irowband0\\ts11\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 "
            "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3\\clwWidth4788 "
            "\\cellx4680\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3"
            "\\clwWidth4788 \\cellx9468";
        // The paragraph properties that begin each cell, including \intbl, ending in a blank so
        // that the cell's text follows directly.
        const QByteArray cellPara = "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\widctlpar\\intbl"
                                    "\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0"
                                    "\\lin0 \\rtlch\\fcs1 \\af0\\afs22 \\ltrch\\fcs0 \\fs22 ";
        // Builds one two-column row the way the table producer writes it. Each cell's text is in
        // its own group ended by \cell, and the row properties are repeated in the group that
        // holds \row. The CR LF before the first cell's text gives nothing.
        auto row = [&](const char* AFirst, const char* ASecond) {
            return rowProps + cellPara + "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2\r\n" +
                   AFirst + "\\cell }{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2 " + ASecond +
                   "\\cell }\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\slmult1"
                   "\\widctlpar\\intbl\\wrapdefault {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
                   "\\insrsid2 " +
                   rowProps + "\\row }";
        };
        // "\'80" in code page 1252 gives "€". The paragraphs before and after the table stay
        // separate from the rows.
        QTest::newRow("a table from a word processor")
            << "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times;}}Before the "
               "table\\par\r\n" +
                   row("Name", "Amount") + row("Rent", "1,200 \\'80") +
                   "\\pard\\plain \\ltrpar\\ql After the table\\par }"
            << Paras({"Before the table", "Name\tAmount", "Rent\t1,200 €", "After the table"});
        // An empty cell adds neither text nor a tab, so each row is just its one filled cell.
        QTest::newRow("rows with an empty cell")
            << "{\\rtf1 " + row("", "only second") + row("only first", "") + "}"
            << Paras({"only second", "only first"});
        // The row definition comes once, before the first row. Later rows reuse it and consist
        // only of \cell and \row.
        QTest::newRow("a table as another word processor writes it")
            << QByteArray("{\\rtf1\\ansi\\trowd\\trql\\trleft0\\ltrrow\\cellx2000\\cellx4000"
                          "\\pard\\plain\\intbl\\ltrpar{\\loch Apples}\\cell\\pard\\plain"
                          "\\intbl\\ltrpar{\\loch Pears}\\cell\\row\\pard\\plain\\intbl"
                          "{\\loch Figs}\\cell\\pard\\plain\\intbl{\\loch Plums}\\cell\\row"
                          "\\pard\\plain\\ltrpar Below}")
            << Paras({"Apples\tPears", "Figs\tPlums", "Below"});
        // A document converter ends each cell's paragraphs, the last one too, before the
        // cell's end: the cells still stand on the line of their row.
        QTest::newRow("a cell's last paragraph ended before the cell's end")
            << QByteArray("{\\rtf1 \\trowd\\cellx1000\\cellx2000{\\pard\\intbl Name\\par}\\cell"
                          "{\\pard\\intbl Count\\par}\\cell\\row{\\pard\\intbl a\\par}\\cell"
                          "{\\pard\\intbl one\\par\\pard\\intbl two\\par}\\cell\\row"
                          "{\\pard Below\\par}{\\pard After\\par}}")
            << Paras({"Name\tCount", "a\tone", "two", "Below", "After"});
        // A note whose mark stands in a cell: its paragraphs are lines of the note.
        QTest::newRow("a table's paragraphs in a footnote")
            << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl Cell{\\super"
                          "\\chftn}{\\footnote{\\super\\chftn} One.\\par Two.}\\cell Next\\cell"
                          "\\row\\pard After\\par}")
            << Paras({"Cell1\tNext", "1 One.", "Two.", "After"});
        // The inner row's cells, ended by \nestcell, form one tab-joined paragraph. The starred
        // \nesttableprops and the \nonesttables group's \par give nothing.
        QTest::newRow("a nested table")
            << QByteArray("{\\rtf1\\pard\\intbl\\itap1 Outer A\\par\\pard\\intbl\\itap2 in1"
                          "\\nestcell in2\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000"
                          "\\cellx2000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 \\cell "
                          "Outer B\\cell\\trowd\\cellx3000\\cellx6000\\row}")
            << Paras({"Outer A", "in1\tin2", "Outer B"});
        // \page and \sect end paragraphs. \pagebb and \sectdefaultcl do not, so "Three four five"
        // stays together, and the header's \page and text are hidden.
        QTest::newRow("page and section breaks")
            << QByteArray("{\\rtf1\\sectd One\\page Two\\sect\\sectd\\sbknone Three \\pagebb "
                          "four{\\header\\page hidden} \\sectdefaultcl five}")
            << Paras({"One", "Two", "Three four five"});
    }
    // Runs once per row of tablesAndBreaks_data.
    void tablesAndBreaks() { CheckConversion(); }

    // The file starts with a UTF-8 byte order mark. The raw UTF-8 "é" and the escaped \'e9 must
    // both come out as "é".
    void textWithByteOrderMark()
    {
        // The temporary directory and the written file are removed when the test returns.
        QTemporaryDir dir;
        QString title;
        const QString path =
            WriteFile(dir, QStringLiteral("m.rtf"), "\xef\xbb\xbf{\\rtf1 caf\xc3\xa9 \\'e9}");
        // ImportRTF fills the title through its second parameter and returns the body.
        QCOMPARE(ImportRTF(path, title), Paras({"café é"}));
        // The title is expected to be the file name without its ".rtf" suffix.
        QCOMPARE(title, QStringLiteral("m"));
    }

    void wordPadDocument()
    {
        QString title;
        // The sample is found through SamplePath, and its text must match paragraph for paragraph.
        const QString body = ImportRTF(SamplePath(QStringLiteral("rtf/wordpad.rtf")), title);
        QCOMPARE(title, QStringLiteral("wordpad"));
        QCOMPARE(body, Paras({"Café crème brûlée – naïve résumé.",
                              "Second paragraph with bold and italic text, red too.",
                              "Name\tAmount\t€ 12,50", "Unicode: 日本 and € ‘quoted’"}));
    }

    // A document with a footnote, a tracked deletion and insertion, hidden text, a text frame
    // and a drawn shape, saved as RTF by a word processor.
    void writerDocument()
    {
        QString title;
        const QString body = ImportRTF(SamplePath(QStringLiteral("rtf/writer-notes.rtf")), title);
        // The frame's and the shape's text each stand in a paragraph of their own, just before the
        // paragraph that holds them.
        QCOMPARE(body,
                 Paras({"First paragraph with a reference1 in it.",
                        "1\tThe footnote text explains the reference.",
                        "Start of sentence INSERTEDWORDS end.", "Visible text.",
                        "TEXT INSIDE A FRAME", "Paragraph holding a frame.", "TEXT INSIDE A SHAPE",
                        "Paragraph holding a shape.", "Last paragraph."}));
    }

    // Footnotes and endnotes saved as RTF by a word processor (from writer-footnotes.fodt, with
    // a Fontwork shape) and by a document converter (from pandoc-footnotes.md; its tables from
    // pandoc-table.md, "pandoc -s pandoc-table.md -o pandoc-table.rtf"); text in the
    // symbol font saved by the word processor ("libreoffice --headless --convert-to rtf
    // writer-symbol.fodt"); list bullets saved by it (writer-bullets.rtf, written by
    // pdf/make-producer-pdfs.sh from pdf/sources/bullets.fodt), whose labels name no font.
    void producedFootnotes_data()
    {
        // A path under the sample directory, resolved by SamplePath.
        QTest::addColumn<QString>("file");
        // The whole expected output for the file.
        QTest::addColumn<QString>("html");
        QTest::newRow("document converter, tables")
            << "rtf/pandoc-table.rtf"
            << Paras({"Stock at the end of March:", "Item\tCount\tPlace", "Apples\t12\tCellar",
                      "Pears\t7\tKitchen", "Step\tNote", "Unpack\tFirst the box.",
                      "Then the crate.", "Counted by the staff."});
        QTest::newRow("word processor, symbol font")
            << "rtf/writer-symbol.rtf"
            << Paras({"The angle α is at most 30° and β at least π/2.",
                      "Every x ∈ A holds ≥ 0 (Ω ohm)."});
        QTest::newRow("word processor, list bullets")
            << "rtf/writer-bullets.rtf"
            << Paras({"Packing list:", "•\tTent and pegs", "•\tStove", "From the old template:",
                      "•\tMaps", "•\tTorch", "•\tRope", "•\tWater checked", "End of list."});
        // "&" in the shape's text is expected as "&amp;", so the output escapes markup characters.
        QTest::newRow("word processor")
            << "rtf/writer-footnotes.rtf"
            << Paras({"This sentence has a footnote1 then goes on.", "1\tFirst footnote.",
                      "A second one2 and a marked one* here.", "2\tSecond footnote.",
                      "*\tStarred footnote.", "An endnotei and a third footnote3.",
                      "i\tThe endnote.", "3\tThird footnote.", "Before the shape.",
                      "FONTWORK &amp; “WORDS”", "after the shape."});
        // This producer puts a no-break space between a note's number and its text.
        QTest::newRow("document converter")
            << "rtf/pandoc-footnotes.rtf"
            << Paras({"A paragraph with a note1 and another2.", "1\u00A0The first note.",
                      "2\u00A0A longer note.", "With a second paragraph.",
                      "Second paragraph with text."});
    }
    // Imports each sample file listed in producedFootnotes_data. Only the body is compared; the
    // title is ignored.
    void producedFootnotes()
    {
        QFETCH(QString, file);
        QFETCH(QString, html);
        QString title;
        QCOMPARE(ImportRTF(SamplePath(file), title), html);
    }

    void wordDocument()
    {
        QString title;
        // The title is again the file's base name, and the body mixes accented letters, list items
        // with tabs, curly quotes, an emoji and Cyrillic text.
        const QString body = ImportRTF(SamplePath(QStringLiteral("rtf/word.rtf")), title);
        QCOMPARE(title, QStringLiteral("word"));
        QCOMPARE(body,
                 Paras({"Meeting in Zürich",
                        "The client’s representative, François Müller, confirmed the déjà vu "
                        "clause. We agreed that the naïve estimate in the first draft was too low "
                        "and that the revised figure of €12,400 stands; the next review is "
                        "scheduled for the second week of April.",
                        "See the terms for details – they are binding.", "·\tFirst point",
                        "·\tSecond point with “quotes” and あ—emoji 😀", "Привет, мир"}));
    }
};

} // namespace

// TRTFTest has internal linkage inside the anonymous namespace, so this factory is the only way
// code outside the file can create it. The caller owns the returned object.
std::unique_ptr<QObject> NewRTFTest()
{
    return std::make_unique<TRTFTest>();
}

#include "test_rtf.moc"
