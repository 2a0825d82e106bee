// Dispatch by extension, titles, reading text files and the shared escaping.
#include "importer.h"
#include "importertests.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <unistd.h>

namespace {

// The bytes of a string literal, NUL bytes in it included.
template <size_t N> QByteArray Bytes(const char (&ALiteral)[N])
{
    // N counts the NUL the compiler puts after a literal, so N - 1 bytes are taken. Passing the
    // length keeps NUL bytes inside the literal, where the const char * constructor alone would
    // stop at the first one.
    return QByteArray(ALiteral, N - 1);
}

// Each private slot is a Qt Test function. A slot ending in _data supplies the rows for the slot
// of the same name without the suffix, which QTest then runs once per row, reading the row's
// columns by name and type through QFETCH.
class TTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a file name, its bytes, the title and the body ImportFileToHTML must return.
    // The rows show that the title is the name without its last extension, and that the extension
    // picks the importer regardless of case. A name whose extension is not handled gives an empty
    // body but still a title.
    void dispatchByExtension_data()
    {
        // Columns are filled in the order added here, so each newRow must stream its values in
        // this same order.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        const QByteArray html = "<p>Hi</p>";
        QTest::newRow("upper-case HTML") << "Report.HTML" << html << "Report"
                                         << "<p>Hi</p>";
        QTest::newRow("htm") << "a.htm" << html << "a"
                             << "<p>Hi</p>";
        // Only the part after the last dot chooses the importer, and only that part is cut from
        // the title.
        QTest::newRow("last extension only") << "Minutes.2024.html" << html << "Minutes.2024"
                                             << "<p>Hi</p>";
        // The content is HTML, yet this extension is not among those handled, so the body is
        // empty.
        QTest::newRow("xhtml is not imported") << "page.xhtml" << html << "page"
                                               << "";
        QTest::newRow("no extension") << "README" << html << "README"
                                      << "";
        QTest::newRow("md") << "n.md" << QByteArray("*x*") << "n"
                            << "<p><em>x</em></p>\r\n";
        // A .txt file goes through the Markdown path, which is why the ampersand comes back
        // escaped.
        QTest::newRow("txt read as Markdown") << "n.TXT" << QByteArray("a & b") << "n"
                                              << "<p>a &amp; b</p>\r\n";
        // When the whole name is the extension, the title is empty rather than the name.
        QTest::newRow("name is only the extension") << ".md" << QByteArray("text") << ""
                                                    << "<p>text</p>\r\n";
        // These bytes are not valid UTF-8, so the expected text is read in code page 1252, as the
        // row name says.
        QTest::newRow("Markdown in code page 1252")
            << "w.md" << QByteArray("# Caf\xe9\n\nna\xefve") << "Café"
            << "<h1>Café</h1>\r\n<p>naïve</p>\r\n";
        // The byte-order mark is dropped and CR LF line ends are accepted. Markdown tables come
        // out as HTML tables with CR LF after every tag.
        QTest::newRow("Markdown with a byte-order mark and CR LF line ends")
            << "b.md"
            << QByteArray("\xef\xbb\xbf# T\xc3\xadtulo\r\n\r\n| a | b |\r\n|---|---|\r\n| \xc3\xa9 "
                          "| x |\r\n")
            << "Título"
            << "<h1>Título</h1>\r\n<table>\r\n<thead>\r\n<tr>\r\n<th>a</th>\r\n<th>b</th>\r\n"
               "</tr>\r\n</thead>\r\n<tbody>\r\n<tr>\r\n<td>é</td>\r\n<td>x</td>\r\n</tr>\r\n"
               "</tbody>\r\n</table>\r\n";
        QTest::newRow("UTF-8 Markdown with one byte of code page 1252")
            << "u.md" << QByteArray("# Caf\xc3\xa9\n\nna\xefve \xd0\x9c\xd0\xb8\xd1\x80") << "Café"
            << "<h1>Café</h1>\r\n<p>naïve Мир</p>\r\n";
        // Control characters other than tab, CR and LF are dropped; a file with nothing
        // visible left gives nothing.
        QTest::newRow("a binary file named .md") << "bin.md"
                                                 << QByteArray("\x00\x01\x02\x1b\x7f\x00\n"
                                                               "\x0c\x00\xc2\x85\x00",
                                                               12)
                                                 << "bin"
                                                 << "";
        // The explicit length of 14 keeps every byte. Only the control bytes are dropped, so the
        // printable tail of an escape sequence stays in the text, and the tab is kept.
        QTest::newRow("controls inside a text line") << "c.txt"
                                                     << QByteArray("a\x01"
                                                                   "b\x1b[0mc\td\x7f\xc2\x80!",
                                                                   14)
                                                     << "c"
                                                     << "<p>ab[0mc\td!</p>\r\n";
        // The length of 33 is given explicitly. Once the controls are stripped, the page holds
        // only empty elements, a blank and a comment, which counts as nothing visible, so the body
        // is empty.
        QTest::newRow("a page of controls and empty elements")
            << "bin.html" << QByteArray("<p>\x01\x02</p>\x03<div> \x7f<!-- x --></div>", 33)
            << "bin"
            << "";
        // Controls are stripped from attribute values as well as from text.
        QTest::newRow("controls inside a page's text") << "c.html"
                                                       << QByteArray("<p title=\"t\x01\">a\x02"
                                                                     "b</p>",
                                                                     21)
                                                       << "c"
                                                       << "<p title=\"t\">ab</p>";
        // An image counts as content, so this page is kept. Only what lies inside the body element
        // is returned.
        QTest::newRow("a page of an image only is kept")
            << "i.html" << QByteArray("<body><p><img src=\"a.png\"></p></body>") << "i"
            << "<p><img src=\"a.png\"></p>";
        // A minimal RTF group gives one paragraph, and the mixed-case extension is still matched.
        QTest::newRow("rtf") << "r.Rtf" << QByteArray("{\\rtf1 Hello}") << "r"
                             << "<p>Hello</p>\r\n";
        // A small PDF whose only stream shows one string; that string comes back as one paragraph.
        QTest::newRow("pdf") << "d.pdf"
                             << QByteArray("%PDF-1.4\n1 0 obj\n<< /Length 13 >>\nstream\n"
                                           "BT (Hi) Tj ET\nendstream\nendobj\n")
                             << "d"
                             << "<p>Hi</p>\r\n";
        // An empty file gives an empty body, but the title is still set.
        QTest::newRow("empty text file") << "e.txt" << QByteArray() << "e"
                                         << "";
    }

    // Files of other kinds named as text, pages or RTF: nothing is imported from them, while
    // text in UTF-16 (which holds NUL bytes) and a NUL byte beyond the first 8 KB still are.
    void binaryFiles_data()
    {
        // These rows have no title column; binaryFiles derives the expected title from the name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("body");
        // Bytes is used for each of these samples because they hold NUL bytes that a plain
        // QByteArray from a literal would cut off.
        const QByteArray png = Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0"
                                     "\0\x1f\xf3\xff"
                                     "a\0\0\0\x04sBIT|\x08"
                                     "d\x88 text after it");
        const QByteArray zip =
            Bytes("PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0\xdf\xa4\xd2lZ\x01\0\0 \x05"
                  "\0\0\x13\0\x08\x02[Content_Types].xml word/document.xml");
        const QByteArray gzip = Bytes("\x1f\x8b\x08\x08\xa3\x1c\x8e"
                                      "e\0\x03notes.md\0\xcbH\xcd\xc9\xc9W("
                                      "\xcf/\xcaI\xe1\x02\0-;\x08\xaf\x0c\0\0\0");
        const QByteArray elf =
            Bytes("\x7f"
                  "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0 GLIBC_2.34 main");
        const QByteArray exe = Bytes("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0\xb8\0\0\0\0\0\0\0@"
                                     "\0This program cannot be run in DOS mode.");
        QTest::newRow("an image named .txt") << "photo.txt" << png << "";
        QTest::newRow("a zip-based document named .md") << "report.md" << zip << "";
        QTest::newRow("a gzip file named .html") << "notes.html" << gzip << "";
        QTest::newRow("a program named .md") << "tool.md" << elf << "";
        QTest::newRow("a Windows program named .htm") << "setup.htm" << exe << "";
        QTest::newRow("a zip-based document named .rtf") << "letter.rtf" << zip << "";
        QTest::newRow("a gzip file named .rtf") << "letter.rtf" << gzip << "";
        // Plain text in a file named .rtf gives nothing. The next row shows that even RTF is
        // refused when its group does not begin at the very first byte.
        QTest::newRow("text named .rtf") << "plain.rtf" << QByteArray("Dear reader,\n") << "";
        QTest::newRow("RTF after a blank") << "late.rtf" << QByteArray(" {\\rtf1 x}") << "";
        // UTF-16 RTF with a byte-order mark is accepted. The length of 16 is passed because the
        // data holds NUL bytes.
        QTest::newRow("RTF in UTF-16")
            << "u.rtf" << QByteArray("\xff\xfe{\0\\\0r\0t\0f\0 \0x\0}\0", 16) << "<p>x</p>\r\n";
        QTest::newRow("text in UTF-16") << "u.txt" << Bytes("\xfe\xff\0a\0b") << "<p>ab</p>\r\n";
        // The NUL sits at offset 8192, just past the first 8192 bytes checked, so the file is
        // imported. The NUL itself is then dropped from the text.
        QTest::newRow("a NUL byte beyond the first 8 KB")
            << "late.md" << QByteArray(8192, 'a') + QByteArray("\0b", 2)
            << "<p>" + QString(8192, u'a') + "b</p>\r\n";
        // With 8191 bytes before it, the NUL falls at offset 8191, the last byte of the first 8
        // KB, so the file is taken as binary and gives nothing.
        QTest::newRow("a NUL byte at the end of the first 8 KB")
            << "late.md" << QByteArray(8191, 'a') + QByteArray("\0b", 2) << "";
    }
    // The expected title is the name up to its first dot. Every name in these rows has a single
    // dot, so this equals the name without its extension.
    void binaryFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, body);
        QTemporaryDir dir;
        QString title;
        QCOMPARE(ImportFileToHTML(WriteFile(dir, name, content), title), body);
        QCOMPARE(title, name.section(u'.', 0, 0));
    }
    // The title starts as "unset", so the comparison proves that ImportFileToHTML assigns it on
    // every row, even when the body is empty.
    void dispatchByExtension()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, name, content);
        QString gotTitle = QStringLiteral("unset");
        QCOMPARE(ImportFileToHTML(path, gotTitle), body);
        QCOMPARE(gotTitle, title);
    }

    // A missing path and a folder both give an empty string rather than an exception, and the
    // title is still taken from the name.
    void missingFileOrFolderGivesNothing()
    {
        QTemporaryDir dir;
        QString title;
        QCOMPARE(ImportFileToHTML(dir.filePath(QStringLiteral("gone.md")), title), QString());
        QCOMPARE(title, QStringLiteral("gone"));
        // mkdir returns true on success; the folder is given a Markdown name so that it reaches
        // the Markdown path.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.md")));
        QCOMPARE(ImportFileToHTML(dir.filePath(QStringLiteral("folder.md")), title), QString());
        QCOMPARE(title, QStringLiteral("folder"));
    }

    // A file that exists but cannot be opened raises EImportFileError, unlike a missing one. The
    // title is checked afterwards to show it was assigned before the throw.
    void unreadableFileRaises()
    {
        // The super-user bypasses permission bits, so the open would succeed and the expected
        // exception would not come.
        if (geteuid() == 0)
            QSKIP("file permissions do not bind the super-user");
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("locked.rtf"), "{\\rtf1 x}");
        // An empty Permissions value clears every bit, so no one can read the file.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        QString title;
        QVERIFY_THROWS_EXCEPTION(EImportFileError, ImportFileToHTML(path, title));
        QCOMPARE(title, QStringLiteral("locked"));
    }

    // Each importer called directly, and ReadFileAsText, throws for a missing file, whereas the
    // dispatcher returns an empty string for it.
    void importersRaiseForMissingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("none"));
        QString title;
        QVERIFY_THROWS_EXCEPTION(EImportFileError, ImportHTML(path, title));
        QVERIFY_THROWS_EXCEPTION(EImportFileError, ImportMarkdown(path, title));
        QVERIFY_THROWS_EXCEPTION(EImportFileError, ImportRTF(path, title));
        QVERIFY_THROWS_EXCEPTION(EImportFileError, ImportPDF(path, title));
        QVERIFY_THROWS_EXCEPTION(EImportFileError, ReadFileAsText(path));
    }

    // Every line break (LF, CR or CR LF) becomes CR LF, and one is added after a last line that
    // lacks it. Empty input stays empty.
    void readFileAsText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("last line gets its break") << QByteArray("a") << QStringLiteral("a\r\n");
        QTest::newRow("mixed breaks")
            << QByteArray("a\nb\rc\r\nd\r\n") << QStringLiteral("a\r\nb\r\nc\r\nd\r\n");
        QTest::newRow("blank lines kept")
            << QByteArray("a\n\n\nb") << QStringLiteral("a\r\n\r\n\r\nb\r\n");
        // LF followed by CR is not one break, so it gives two.
        QTest::newRow("LF CR is two breaks")
            << QByteArray("a\n\rb") << QStringLiteral("a\r\n\r\nb\r\n");
        QTest::newRow("UTF-8 without mark")
            << QByteArray("caf\xc3\xa9") << QStringLiteral("café\r\n");
        QTest::newRow("UTF-8 mark dropped")
            << QByteArray("\xef\xbb\xbf\xc3\xa9") << QStringLiteral("é\r\n");
        QTest::newRow("UTF-16 LE") << QByteArray("\xff\xfe"
                                                 "a\0\xe9\0\n\0",
                                                 8)
                                   << QStringLiteral("aé\r\n");
        QTest::newRow("UTF-16 BE")
            << QByteArray("\xfe\xff\0a\0\xe9", 6) << QStringLiteral("aé\r\n");
        // Input that is not valid UTF-8 as a whole is read byte by byte as code page 1252.
        QTest::newRow("not UTF-8: code page 1252") << QByteArray("Caf\xe9 \x80\x93q\x94 a\xff"
                                                                 "b")
                                                   << QStringLiteral("Café €“q” aÿb\r\n");
        // UTF-8 with bytes that are not: each well-formed sequence is UTF-8, each other byte
        // code page 1252.
        QTest::newRow("UTF-8 with one byte of code page 1252")
            << QByteArray("na\xefve caf\xc3\xa9 \xd0\x9f\xd1\x80 \xe6\x97\xa5 \xf0\x9f\x98\x80\x93")
            << QStringLiteral("na\u00efve caf\u00e9 \u041f\u0440 \u65e5 \U0001F600\u201c\r\n");
        QTest::newRow("the only sequence starts with C2")
            << QByteArray("\xc2\xa9 caf\xe9") << QStringLiteral("\u00a9 caf\u00e9\r\n");
        // The bytes of a sequence that is cut short are each read as code page 1252, while the
        // complete sequence after them is read as UTF-8.
        QTest::newRow("a sequence cut short is read byte by byte")
            << QByteArray("\xe2\x82 \xe2\x82\xac \xc3")
            << QStringLiteral("\u00e2\u201a \u20ac \u00c3\r\n");
        QTest::newRow("overlong and surrogate forms are not UTF-8")
            << QByteArray("\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xc3\xa9")
            << QStringLiteral("\u00c0\u00af \u00ed\u00a0\u20ac \u00f4\u20ac\u20ac \u00e9\r\n");
        // An unpaired surrogate in UTF-16 becomes U+FFFD, and the text after it is kept.
        QTest::newRow("unpaired surrogate in UTF-16") << QByteArray("\xff\xfe\x3d\xd8"
                                                                    "a\0",
                                                                    6)
                                                      << QStringLiteral("\uFFFDa\r\n");
        // With an odd byte count, the trailing lone byte becomes U+FFFD.
        QTest::newRow("odd last byte of UTF-16") << QByteArray("\xff\xfe"
                                                               "a\0b",
                                                               5)
                                                 << QStringLiteral("a\uFFFD\r\n");
    }
    // Besides matching the expected text, every result must also pass IsValidUTF8.
    void readFileAsText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString got = ReadFileAsText(WriteFile(dir, QStringLiteral("t.txt"), bytes));
        QCOMPARE(got, text);
        QVERIFY(IsValidUTF8(got));
    }

    // A page that is not UTF-8 is read in the character set its meta element names, else in
    // code page 1252; its title as well as its body.
    void pageEncodings_data()
    {
        // Where a page has no title element the expected title is "p", the file name pageEncodings
        // writes without its extension.
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("no charset named: code page 1252")
            << QByteArray("<html><head><title>Caf\xe9</title></head><body><p>cr\xe8me \x80 "
                          "\x93q\x94</p></body></html>")
            << "Café"
            << "<p>crème € “q”</p>";
        QTest::newRow("meta charset")
            << QByteArray("<head><meta charset=\"windows-1251\"><title>\xcf\xf0\xe8</title>"
                          "</head><body>\xe4\xe0</body>")
            << "При"
            << "да";
        // The http-equiv form names the charset inside the content attribute, and upper-case tag
        // and attribute names are matched.
        QTest::newRow("http-equiv content type")
            << QByteArray(
                   "<head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                   "charset=KOI8-R\"><title>\xed\xc9\xd2</title></head><body>\xc4\xc1</body>")
            << "Мир"
            << "да";
        // A page declared as Latin 1 is read as code page 1252 instead.
        QTest::newRow("Latin 1 is read as code page 1252")
            << QByteArray("<meta charset='iso-8859-1'><body>\x93q\x94</body>") << "p"
            << "“q”";
        QTest::newRow("an unknown charset gives code page 1252")
            << QByteArray("<meta charset=x-nonsense><body>\xe9</body>") << "p"
            << "é";
        // Bytes that are well-formed UTF-8 are read as UTF-8 even when the page names another
        // charset.
        QTest::newRow("well-formed UTF-8 is UTF-8 whatever the page says")
            << QByteArray("<meta charset=windows-1251><body>caf\xc3\xa9</body>") << "p"
            << "café";
        // The four-byte comment opener plus 4100 filler bytes push the meta element past offset
        // 4096, so it is not read and code page 1252 applies.
        QTest::newRow("a meta element after the first 4 KB is not read")
            << QByteArray("<!--") + QByteArray(4100, 'x') +
                   QByteArray("--><meta charset=windows-1251><body>\xe4</body>")
            << "p"
            << "ä";
        // With no charset named, mixed input is read as in ReadFileAsText: each well-formed
        // sequence is UTF-8 and each other byte is code page 1252.
        QTest::newRow("UTF-8 with one byte that is not, no charset named")
            << QByteArray("<title>Caf\xc3\xa9</title><body>na\xefve \xe2\x80\x94</body>") << "Café"
            << "naïve —";
        // A named charset wins over mixed UTF-8, so every byte here is read in the named charset.
        QTest::newRow("a charset named comes before mixed UTF-8")
            << QByteArray("<meta charset=windows-1251><body>\xd0\x9f \xe4</body>") << "p"
            << "Рџ д";
        // An element of the body (as metadata is) starts the body: the body tag after it is
        // none of its own.
        QTest::newRow("metadata is not a meta element")
            << QByteArray("<metadata charset=windows-1251><body>\xe4</body>") << "p"
            << "<metadata charset=windows-1251>ä";
    }
    // Every page is written as p.html, which is where the fallback title "p" comes from.
    void pageEncodings()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QTemporaryDir dir;
        QString gotTitle;
        QCOMPARE(ImportHTML(WriteFile(dir, QStringLiteral("p.html"), page), gotTitle), body);
        QCOMPARE(gotTitle, title);
    }

    // &, <, > and the double quote are escaped and the apostrophe is left alone. An existing
    // entity is escaped again, and empty input gives empty output.
    void escapeHTML()
    {
        QCOMPARE(EscapeHTML(QStringLiteral("&amp; <a href=\"x\">it's</a>")),
                 QStringLiteral("&amp;amp; &lt;a href=&quot;x&quot;&gt;it's&lt;/a&gt;"));
        QCOMPARE(EscapeHTML(QString()), QString());
    }
};

} // namespace

// Returns a new test object whose ownership passes to the caller. The moc include at the end
// supplies the meta-object code that Q_OBJECT needs for a class declared in this .cpp file.
std::unique_ptr<QObject> NewTextTest()
{
    return std::make_unique<TTextTest>();
}

#include "test_text.moc"
