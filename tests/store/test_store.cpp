// The store's data operations: the plain text of a body, time stamps, notebooks and notes,
// note tags, attachment, link and annotation records, and settings.
#include "clock.h"
#include "hostilecopies.h"
#include "programfolder.h"
#include "storetest.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <ctime>
#include <sys/stat.h>

using namespace storetest;

namespace {

// 2024-03-15 12:00:00 as seconds since 1970, counted as if local time were UTC.
constexpr int64_t kNoon = 1710504000;

// Builds a local wall-clock time on the test date at noon plus the given seconds and milliseconds.
// The store reads local wall-clock fields as if they were UTC, so LocalTime(n) becomes the stamp
// kNoon + n in any zone. For example, LocalTime(15) gives kNoon + 15, and LocalTime(0, 750) still
// gives kNoon because milliseconds are dropped.
QDateTime LocalTime(int ASecondsAfterNoon, int AMs = 0)
{
    // The zone string set in initTestCase has no daylight-saving part, so adding seconds to a
    // local time never crosses a transition.
    return QDateTime(QDate(2024, 3, 15), QTime(12, 0, 0, AMs), Qt::LocalTime)
        .addSecs(ASecondsAfterNoon);
}

// Keeps the order in which the store returned the notes, so a QCOMPARE against a list checks the
// sort order as well as the set of titles.
QStringList Titles(const TNoteArray& ANotes)
{
    QStringList out;
    for (const TNote& n : ANotes)
        out << n.Title;
    return out;
}

// Gives "Name:NoteCount" per tag in the returned order. GetAllNoteTags fills real counts, while
// the per-note lists in these tests always come back with 0, as in "Alpha:0".
QStringList TagSummary(const TNoteTagArray& ATags)
{
    QStringList out;
    for (const TNoteTag& t : ATags)
        out << QStringLiteral("%1:%2").arg(t.Name).arg(t.NoteCount);
    return out;
}

// Keeps the returned order; syncAnnotations sorts the result before comparing, because it only
// checks which span ids are left.
QStringList Spans(const TAnnotationArray& AAnnotations)
{
    QStringList out;
    for (const TAnnotation& a : AAnnotations)
        out << a.SpanId;
    return out;
}

} // namespace

// Each private slot is one Qt Test case, and a slot ending in _data supplies rows to the slot of
// the same name. initTestCase runs once before all cases, and cleanup runs after every case and
// every data row. Most cases open a fresh store through NewPath. The clock and the program folder
// are process-wide hooks, so cleanup must reset them.
class TestStore : public QObject
{
    Q_OBJECT

private:
    // Holds every database made by NewPath for the whole run, and is removed with the test object.
    // Attachment tests use their own QTemporaryDir as the program folder instead.
    QTemporaryDir FDir;
    // Grows by one with each NewPath call, so no two cases or data rows share a database file.
    int FSerial = 0;
    // Seconds after noon that the manual clock returns. Tests assign it between store calls to
    // choose each written stamp; for example, 15 makes the next write kNoon + 15.
    int FClockSeconds = 0;

    // The counter is pre-incremented, so the first file is s1.db and each later call names a file
    // that does not exist yet.
    QString NewPath() { return FDir.filePath(QStringLiteral("s%1.db").arg(++FSerial)); }
    // A clock that the test moves on by hand.
    void UseManualClock(int AStart = 0)
    {
        // Set before installing the lambda, so the very first clock read already gives the chosen
        // start.
        FClockSeconds = AStart;
        // The lambda captures this and reads FClockSeconds at each clock read. Later assignments
        // therefore take effect without calling SetClock again.
        SetClock([this] { return LocalTime(FClockSeconds); });
    }
    int64_t Count(TDatabase& ADb, const QString& ASQL)
    {
        // Runs the SQL on the store's own connection and returns the first column of the first row
        // as an integer. It serves both COUNT(*) queries and reading a single stored stamp.
        return ScalarInt(TDatabaseTestAccess::Conn(ADb), ASQL);
    }

    // Rows "path" and "usable": every form a handed-over file may hold names no stored copy;
    // the store's own form does, with either separator (the attachments pane opens both).
    static void AddStoredCopyRows()
    {
        // Row value passed through the fixture's Resolve before it reaches the store.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("usable");
        // Every form from hostile::Forms becomes a row expected to name no stored copy; the pair's
        // first member is the row name.
        for (const auto& [name, path] : hostile::Forms())
            QTest::newRow(name) << QString::fromUtf8(path) << false;
        // The only usable rows: the expected result is attachments/real.txt under the program
        // folder.
        QTest::newRow("stored copy") << QStringLiteral("attachments/real.txt") << true;
        QTest::newRow("stored with a backslash") << QStringLiteral("attachments\\real.txt") << true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every NewPath result lies inside this folder, so a failure here would make every later
        // case fail for an unrelated reason.
        QVERIFY(FDir.isValid());
        // A zone half an hour off a whole hour, so an offset applied anywhere shows.
        qputenv("TZ", "IST-5:30");
        // tzset makes the C library reread TZ, so later local-time conversions use it. In a POSIX
        // TZ string the sign is inverted, so this zone is 5 h 30 min ahead of UTC: 19800 s,
        // checked at the start of nowTSIsLocalWallClockAsUTC.
        tzset();
    }

    void cleanup()
    {
        // Returns the store to the system clock. Several clock lambdas capture locals of the
        // finished case by reference, so keeping them installed would read a stack frame that is
        // gone.
        SetClock(nullptr);
        // The folder set by an attachment case is a QTemporaryDir that has already been deleted
        // when that case returns.
        SetProgramFolder(QString());
    }

    // ---- plain text of a body

    void stripHTML_data()
    {
        // Rows pin down the rules of StripHTML. Block tags become one blank, but only when the
        // output is not empty and does not already end in a blank. Other tags vanish. A tag is
        // recognised by its whole name. Text outside tags, including character references and
        // blanks already present, passes unchanged.
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("plain text") << "just words"
                                    << "just words";
        // Trace: "x", then </p> adds a blank, <p> adds none because the output already ends in
        // one, then "two", </p> adds a blank, then "y", giving "x one two y".
        QTest::newRow("adjacent paragraphs") << "x<p>one</p><p>two</p>y"
                                             << "x one two y";
        // Block tags are matched without regard to letter case.
        QTest::newRow("upper-case block tags") << "x<P>one</P><DIV>two</DIV>y"
                                               << "x one two y";
        // All three spellings of the line break count as block tags.
        QTest::newRow("line breaks") << "a<br>b<br/>c<br />d"
                                     << "a b c d";
        QTest::newRow("list items") << "x<ul><li>a</li><li>b</li></ul><ol><li>c</li></ol>y"
                                    << "x a b c y";
        QTest::newRow("headings")
            << "<h1>T</h1>a<h2>U</h2>b<h3>V</h3>c<h4>W</h4>d<h5>X</h5>e<h6>Y</h6>f"
            << "T a U b V c W d X e Y f";
        QTest::newRow("quote and pre") << "x<blockquote>q</blockquote><pre>c</pre>y"
                                       << "x q c y";
        QTest::newRow("table cells") << "x<table><tr><th>h</th><td>1</td><td>2</td></tr></table>y"
                                     << "x h 1 2 y";
        QTest::newRow("rule") << "a<hr>b"
                              << "a b";
        // Attributes, with either quote style, do not stop the tag name from being recognised as a
        // block tag.
        QTest::newRow("block tag with attributes") << "x<p class=\"c\" id='p1'>a</p>b"
                                                   << "x a b";
        // The existing blank before <p> means the block tag adds nothing, so only one blank
        // separates the words.
        QTest::newRow("blank before a block stays single") << "one <p>two"
                                                           << "one two";
        QTest::newRow("inline tags join") << "<b>on</b>e <i>t</i><u>w</u>o"
                                          << "one two";
        QTest::newRow("span, anchor and font join")
            << "<span>sp</span><a href=\"x\">li</a><font color=red>t</font>"
            << "split";
        // param and pa begin with the letter of <p>, and tbody begins like <table>; since these
        // names are not block tags, they join their text like inline tags.
        QTest::newRow("tags that only start like block tags join")
            << "<param>a</param><pa>b</pa><tbody>c</tbody>"
            << "abc";
        // Entities are not decoded, so the plain text keeps "&amp;" exactly as the body has it.
        QTest::newRow("character references stay encoded") << "fish &amp; chips &lt;3 &#8364;"
                                                           << "fish &amp; chips &lt;3 &#8364;";
        // The lone ">" is removed, but both blanks around it were already text, so two blanks
        // remain.
        QTest::newRow("stray greater-than sign dropped") << "a > b"
                                                         << "a  b";
        QTest::newRow("greater-than without blanks") << "a>b"
                                                     << "ab";
        // A "<" with no closing ">" removes everything after it, and the blank before it stays.
        QTest::newRow("unclosed tag drops the rest") << "text <b unclosed and more"
                                                     << "text ";
        // Unlike a closed block tag, an unclosed one adds no blank.
        QTest::newRow("unclosed block tag adds nothing") << "text<p"
                                                         << "text";
        // Non-ASCII text outside tags is copied through unchanged.
        QTest::newRow("UTF-8 passes unchanged") << "x<p>Größe</p><p>日本</p>y"
                                                << "x Größe 日本 y";
        // The whole comment is dropped without leaving a blank.
        QTest::newRow("comment") << "a<!-- note -->b"
                                 << "ab";
    }

    void stripHTML()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        // StripHTML is reached through the test access class rather than the store's public
        // methods.
        QCOMPARE(TDatabaseTestAccess::StripHTML(html), text);
    }

    // Block tags become blanks before indexing, so words from neighbouring blocks index as
    // separate words. The inline <b> around "fox" joins it with "trot" into the one word
    // "foxtrot". Search matches whole words, so neither "alphabravo" nor "fox" finds the note.
    void searchFindsWordsAtBlockBoundaries()
    {
        TDatabase db(NewPath());
        const int64_t nb = db.CreateNotebook(QStringLiteral("N"), 0);
        const int64_t note = db.CreateNote(nb, QStringLiteral("Body"));
        db.SaveNote(note, QStringLiteral("Body"), QString(),
                    QStringLiteral("<p>alpha</p><p>bravo</p><ul><li>charlie</li></ul>delta<br>echo "
                                   "<b>fox</b>trot"));
        // Each word, including the one in the first block and the one after the <br>, must find
        // exactly the one note.
        for (const char* word : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"}) {
            const TSearchResultArray hits =
                db.SearchNotes(QString::fromLatin1(word), nsByTitle, nsdAsc);
            QVERIFY2(hits.size() == 1, word);
            // The snippet marks the matched word with <b> and </b>.
            QVERIFY2(hits[0].Snippet.contains(QStringLiteral("<b>%1</b>").arg(word)), word);
        }
        QCOMPARE(db.SearchNotes(QStringLiteral("alphabravo"), nsByTitle, nsdAsc).size(), size_t(0));
        QCOMPARE(db.SearchNotes(QStringLiteral("fox"), nsByTitle, nsdAsc).size(), size_t(0));
    }

    // ---- time stamps

    void nowTSIsLocalWallClockAsUTC()
    {
        // Proves the zone took effect: Qt reports +19800 s from UTC.
        QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), 5 * 3600 + 1800);
        TDatabase db(NewPath());
        // 12:00:00.750 local time. A true conversion to UTC would give kNoon - 19800; the store
        // gives kNoon, so it takes the wall-clock fields as UTC and drops the 750 ms.
        SetClock([] { return LocalTime(0, 750); });
        QCOMPARE(TDatabaseTestAccess::NowTS(db), kNoon);
        // The system clock: local time read as if it were UTC.
        SetClock(nullptr);
        // Reads the store's stamp and then the real epoch seconds. The difference is the zone
        // offset of 19800 s, give or take the one second that may tick between the two reads.
        const int64_t offset = TDatabaseTestAccess::NowTS(db) - QDateTime::currentSecsSinceEpoch();
        QVERIFY2(qAbs(offset - (5 * 3600 + 1800)) <= 1, qPrintable(QString::number(offset)));
    }

    // Stamps are whole seconds. The create at .100 and the save at .900 fall in the same second
    // and share kNoon; a move one second later changes only the modified stamp.
    void writesInOneSecondShareATimeStamp()
    {
        TDatabase db(NewPath());
        int ms = 100;
        int seconds = 0;
        // The lambda holds references to ms and seconds, so changing them moves the clock. cleanup
        // uninstalls it before these locals go out of scope.
        SetClock([&] { return LocalTime(seconds, ms); });
        const int64_t nb = db.CreateNotebook(QStringLiteral("N"), 0);
        const int64_t note = db.CreateNote(nb, QStringLiteral("T"));
        ms = 900;
        db.SaveNote(note, QStringLiteral("T"), QString(), QString());
        int64_t created = 0, modified = 0;
        db.GetNoteDates(note, created, modified);
        QCOMPARE(created, kNoon);
        QCOMPARE(modified, kNoon);
        seconds = 1;
        ms = 0;
        // A move into the note's own notebook still counts as a change and sets modified to kNoon
        // + 1.
        db.MoveNote(note, nb);
        db.GetNoteDates(note, created, modified);
        QCOMPARE(created, kNoon);
        QCOMPARE(modified, kNoon + 1);
        // The notebooks table has one row here, so Count reads that row's stamp. Neither stamp
        // moved: moving a note does not touch its notebook's row.
        QCOMPARE(Count(db, QStringLiteral("SELECT created_at FROM notebooks")), kNoon);
        QCOMPARE(Count(db, QStringLiteral("SELECT updated_at FROM notebooks")), kNoon);
    }

    // ---- notebooks and notes

    void notebookListSortsNamesByBytes()
    {
        // The expected list puts the roots first, ordered by UTF-8 bytes: upper case before lower
        // case, and "Ärger", whose first byte is above every ASCII letter, last. The child under
        // alpha follows, then the notebook whose parent 999 has no row. NoteCount counts only
        // notes directly in the notebook, so alpha shows 2 and not 3.
        TDatabase db(NewPath());
        const int64_t alpha = db.CreateNotebook(QStringLiteral("alpha"), 0);
        db.CreateNotebook(QStringLiteral("Zeta"), 0);
        const int64_t child = db.CreateNotebook(QStringLiteral("beta"), alpha);
        db.CreateNotebook(QStringLiteral("Ärger"), 0);
        db.CreateNotebook(QStringLiteral("Mid"), 0);
        db.CreateNotebook(QStringLiteral("Orphan"), 999);
        db.CreateNote(alpha, QStringLiteral("a1"));
        db.CreateNote(alpha, QStringLiteral("a2"));
        db.CreateNote(child, QStringLiteral("b1"));
        const TNotebookArray list = db.GetNotebooks();
        QStringList got;
        for (const TNotebook& nb : list)
            got << QStringLiteral("%1/%2:%3:%4")
                       .arg(nb.ParentId)
                       .arg(nb.Name)
                       .arg(nb.NoteCount)
                       .arg(nb.SortOrder);
        QCOMPARE(got, (QStringList{"0/Mid:0:0", "0/Zeta:0:0", "0/alpha:2:0", "0/Ärger:0:0",
                                   QStringLiteral("%1/beta:1:0").arg(alpha), "999/Orphan:0:0"}));
        db.RenameNotebook(child, QStringLiteral("Aardvark"));
        // Renamed to "Aardvark", the child would sort first among the roots by name. It stays
        // fifth, so children are not mixed in with the roots.
        QCOMPARE(db.GetNotebooks().at(4).Name, QStringLiteral("Aardvark"));
    }

    void noteLists_data()
    {
        // sort and dir carry TNoteSort and TNoteSortDir as ints and are cast back in noteLists.
        QTest::addColumn<int>("sort");
        QTest::addColumn<int>("dir");
        QTest::addColumn<QStringList>("titles");
        // apple: created first, changed last; Banana: created second; cherry: created last.
        QTest::newRow("title ascending, letter case ignored")
            << int(nsByTitle) << int(nsdAsc) << QStringList{"apple", "Banana", "cherry"};
        // Descending title order reverses the case-ignoring ascending order; byte order would
        // instead put "Banana" before "apple".
        QTest::newRow("title descending")
            << int(nsByTitle) << int(nsdDesc) << QStringList{"cherry", "Banana", "apple"};
        // Modified stamps traced in noteLists: Banana 15 from its save, cherry 20 from its
        // creation, apple 30 from its move.
        QTest::newRow("modified descending")
            << int(nsByModified) << int(nsdDesc) << QStringList{"apple", "cherry", "Banana"};
        QTest::newRow("modified ascending")
            << int(nsByModified) << int(nsdAsc) << QStringList{"Banana", "cherry", "apple"};
        // Created stamps: apple 0, Banana 10, cherry 20.
        QTest::newRow("created descending")
            << int(nsByCreated) << int(nsdDesc) << QStringList{"cherry", "Banana", "apple"};
        QTest::newRow("created ascending")
            << int(nsByCreated) << int(nsdAsc) << QStringList{"apple", "Banana", "cherry"};
    }

    void noteLists()
    {
        // The same six orders must hold both for the notebook list and for the tag list.
        QFETCH(int, sort);
        QFETCH(int, dir);
        QFETCH(QStringList, titles);
        UseManualClock();
        TDatabase db(NewPath());
        const int64_t nb = db.CreateNotebook(QStringLiteral("Fruit"), 0);
        const int64_t other = db.CreateNotebook(QStringLiteral("Other"), 0);
        // apple starts in "Other", so only the move at second 30 puts it into "Fruit"; this leaves
        // "Other" empty, as checked at the end.
        const int64_t apple = db.CreateNote(other, QStringLiteral("apple"));
        FClockSeconds = 10;
        const int64_t banana = db.CreateNote(nb, QStringLiteral("Banana"));
        FClockSeconds = 15;
        db.SaveNote(banana, QStringLiteral("Banana"), QStringLiteral("yellow"),
                    QStringLiteral("<p>body</p>"));
        FClockSeconds = 20;
        const int64_t cherry = db.CreateNote(nb, QStringLiteral("cherry"));
        db.AddTagToNote(banana, QStringLiteral("fruit"));
        db.AddTagToNote(banana, QStringLiteral("sweet"));
        db.AddTagToNote(apple, QStringLiteral("fruit"));
        db.AddTagToNote(cherry, QStringLiteral("fruit"));
        FClockSeconds = 30;
        // A move counts as a change.
        db.MoveNote(apple, nb);
        TSQLConnection& c = TDatabaseTestAccess::Conn(db);
        // Direct SQL sets values the store's API does not write. cherry's sort_order 7 still reads
        // back as 0 from both lists, and its NULL summary reads as an empty string.
        Exec(c,
             QStringLiteral("UPDATE notes SET sort_order=7, summary=NULL WHERE id=%1").arg(cherry));
        // A note whose notebook row is gone is in no list.
        Exec(c, QStringLiteral("INSERT INTO notes (notebook_id, title, created_at, updated_at) "
                               "VALUES (%1, 'lost', 1, 1)")
                    .arg(nb + 100));
        // The note with no notebook row still carries the "fruit" tag, yet it must be missing from
        // the by-tag list as well.
        db.AddTagToNote(c.LastInsertRowId(), QStringLiteral("fruit"));

        // The tag already exists, so EnsureTag returns its id without making a new one.
        const int64_t fruit = db.EnsureTag(QStringLiteral("fruit"));
        const TNoteArray byNotebook = db.GetNotesByNotebook(nb, TNoteSort(sort), TNoteSortDir(dir));
        const TNoteArray byTag = db.GetNotesByTag(fruit, TNoteSort(sort), TNoteSortDir(dir));
        QCOMPARE(Titles(byNotebook), titles);
        QCOMPARE(Titles(byTag), titles);
        for (const TNote& n : byNotebook) {
            QCOMPARE(n.NotebookId, nb);
            QCOMPARE(n.NotebookName, QStringLiteral("Fruit"));
            // List queries leave Body empty; only GetNote reads it.
            QVERIFY(n.Body.isEmpty());
            QCOMPARE(n.SortOrder, 0);
            if (n.Id == banana) {
                QCOMPARE(n.Summary, QStringLiteral("yellow"));
                // TagCount counts the tags on that note: Banana carries "fruit" and "sweet".
                QCOMPARE(n.TagCount, 2);
                QCOMPARE(n.CreatedAt, kNoon + 10);
                QCOMPARE(n.UpdatedAt, kNoon + 15);
            } else if (n.Id == cherry) {
                QCOMPARE(n.Summary, QString());
                QCOMPARE(n.TagCount, 1);
            } else {
                QCOMPARE(n.Id, apple);
                QCOMPARE(n.CreatedAt, kNoon);
                QCOMPARE(n.UpdatedAt, kNoon + 30);
            }
        }
        QCOMPARE(db.GetNotesByNotebook(other, TNoteSort(sort), TNoteSortDir(dir)).size(),
                 size_t(0));
    }

    // GetNote fills the body, names and modified stamp, but it leaves CreatedAt, TagCount and
    // SortOrder at 0, even though the note has a tag and a creation stamp. GetNoteDates is the way
    // to read both dates. The body_text column holds the stripped body: the leading <p> adds
    // nothing on empty output, </p> adds the trailing blank, and "&amp;" stays encoded.
    void getNote()
    {
        UseManualClock();
        TDatabase db(NewPath());
        const int64_t nb = db.CreateNotebook(QStringLiteral("Cases"), 0);
        const int64_t id = db.CreateNote(nb, QStringLiteral("Title"));
        FClockSeconds = 60;
        db.SaveNote(id, QStringLiteral("New title"), QStringLiteral("Sum"),
                    QStringLiteral("<p>Body &amp; more</p>"));
        db.AddTagToNote(id, QStringLiteral("t"));
        TNote n = db.GetNote(id);
        QCOMPARE(n.Id, id);
        QCOMPARE(n.NotebookId, nb);
        QCOMPARE(n.NotebookName, QStringLiteral("Cases"));
        QCOMPARE(n.Title, QStringLiteral("New title"));
        QCOMPARE(n.Summary, QStringLiteral("Sum"));
        QCOMPARE(n.Body, QStringLiteral("<p>Body &amp; more</p>"));
        QCOMPARE(n.UpdatedAt, kNoon + 60);
        QCOMPARE(n.CreatedAt, 0);
        QCOMPARE(n.TagCount, 0);
        QCOMPARE(n.SortOrder, 0);
        QCOMPARE(Scalar(TDatabaseTestAccess::Conn(db),
                        QStringLiteral("SELECT body_text FROM notes WHERE id=%1").arg(id)),
                 QStringLiteral("Body &amp; more "));

        // A missing note, and a note whose notebook row is gone.
        int64_t created = -1, modified = -1;
        // Id 0 and an unused id behave the same: an empty note with Id 0.
        for (int64_t missing : {int64_t(0), int64_t(999)}) {
            n = db.GetNote(missing);
            QCOMPARE(n.Id, 0);
            QVERIFY(n.Title.isEmpty() && n.Body.isEmpty() && n.NotebookName.isEmpty());
            db.GetNoteDates(missing, created, modified);
            QCOMPARE(created, 0);
            QCOMPARE(modified, 0);
        }
        // The target notebook has no row. After the move GetNote gives an empty note, while
        // GetNoteDates still reads the note's own row. The clock still reads 60, so modified stays
        // kNoon + 60.
        db.MoveNote(id, nb + 50);
        QCOMPARE(db.GetNote(id).Id, 0);
        db.GetNoteDates(id, created, modified);
        QCOMPARE(created, kNoon);
        QCOMPARE(modified, kNoon + 60);
    }

    // A note written in one go is the note CreateNote and SaveNote leave: the same row, the
    // clock read for each of the two dates, and the same words at the same places in the
    // full-text index (read through the index's own vocabulary, not through the store).
    void createNoteWithBodyIsCreateThenSave()
    {
        // The first sentence of the body contains an <h1>, so its stripped text begins "Budget
        // walrus", which puts walrus at index offset 1.
        const QString title = QStringLiteral("Minutes of March");
        const QString body = QStringLiteral("<h1>Budget</h1><p>walrus <b>tusk</b>&amp; ivory</p>");
        QStringList rows[2], entries[2];
        // Way 0 uses CreateNote then SaveNote; way 1 uses CreateNoteWithBody. Each way gets a
        // fresh database and a fresh clock count, so both start from id 1 and the same stamps.
        for (int way = 0; way < 2; ++way) {
            int reads = 0;
            // Each clock read returns the next second: the notebook takes kNoon, creation kNoon +
            // 1, and the body write kNoon + 2. For the one-call way to match, it must read the
            // clock twice, in the same order.
            SetClock([&reads] { return LocalTime(reads++); });
            TDatabase db(NewPath());
            const int64_t nb = db.CreateNotebook(QStringLiteral("N"), 0);
            int64_t id;
            if (way == 0) {
                id = db.CreateNote(nb, title);
                db.SaveNote(id, title, QStringLiteral("sum"), body);
            } else {
                id = db.CreateNoteWithBody(nb, title, QStringLiteral("sum"), body);
            }
            QCOMPARE(id, 1);
            TSQLConnection& c = TDatabaseTestAccess::Conn(db);
            // The columns are joined with "|" so one string comparison checks the whole row. Any
            // NULL column would turn the whole string into NULL.
            rows[way] = Column(
                c, QStringLiteral("SELECT id || '|' || notebook_id || '|' || title || '|' || "
                                  "summary || '|' || body || '|' || body_text || '|' || "
                                  "created_at || '|' || updated_at || '|' || sort_order "
                                  "FROM notes"));
            // The fts5vocab "instance" table lists every term with its document id, column and
            // position, straight from the index of notes_fts.
            Exec(c, QStringLiteral("CREATE VIRTUAL TABLE temp.words USING "
                                   "fts5vocab(main, notes_fts, instance)"));
            entries[way] = Column(c, QStringLiteral("SELECT term || '@' || doc || ':' || col || "
                                                    "':' || offset FROM temp.words"));
            // With rank 1, FTS5's integrity-check also compares the index with the content it was
            // built from, and reports an error on any mismatch.
            Exec(c, QStringLiteral("INSERT INTO notes_fts(notes_fts, rank) "
                                   "VALUES('integrity-check', 1)"));
            QCOMPARE(db.SearchNotes(QStringLiteral("tusk"), nsByTitle, nsdAsc).size(), size_t(1));
        }
        QCOMPARE(rows[0].size(), 1);
        QCOMPARE(rows[1], rows[0]);
        // The row ends with created kNoon + 1, updated kNoon + 2 and sort order 0.
        QVERIFY(rows[0].first().endsWith(QStringLiteral("|%1|%2|0").arg(kNoon + 1).arg(kNoon + 2)));
        QVERIFY(entries[0].contains(QStringLiteral("walrus@1:body_text:1")));
        QCOMPARE(entries[1], entries[0]);
    }

    // Deleting a notebook removes its notes with their rows but leaves their tags, counted 0,
    // until the next removal of orphan tags.
    void deleteNotebook()
    {
        // a gets a child notebook "Sub" holding n3. The checks show that deleting a with its notes
        // removes neither Sub nor n3.
        TDatabase db(NewPath());
        const int64_t a = db.CreateNotebook(QStringLiteral("A"), 0);
        const int64_t sub = db.CreateNotebook(QStringLiteral("Sub"), a);
        const int64_t b = db.CreateNotebook(QStringLiteral("B"), 0);
        const int64_t n1 = db.CreateNote(a, QStringLiteral("n1"));
        const int64_t n2 = db.CreateNote(b, QStringLiteral("n2"));
        const int64_t n3 = db.CreateNote(sub, QStringLiteral("n3"));
        db.SaveNote(n1, QStringLiteral("n1"), QString(), QStringLiteral("<p>walrus</p>"));
        for (int64_t n : {n1, n2}) {
            db.AddTagToNote(n, QStringLiteral("shared"));
            db.CreateAnnotation(n, QStringLiteral("s"), QString(), QString());
            db.AddLink(n, QStringLiteral("u"), QString());
            // One dependent row in each of the four tables for both n1 and n2, so each count below
            // can tell which note lost rows.
            db.AddAttachment(n, QStringLiteral("f"), QString(), QStringLiteral("attachments/f"), 1);
        }
        db.AddTagToNote(n1, QStringLiteral("onlyA"));
        db.AddTagToNote(n3, QStringLiteral("sub"));
        // true asks for the notebook's notes to go with it.
        db.DeleteNotebook(a, true);

        QStringList names;
        for (const TNotebook& nb : db.GetNotebooks())
            names << nb.Name;
        // Sub survives the deletion of its parent and is still listed.
        QCOMPARE(names, (QStringList{"B", "Sub"}));
        QCOMPARE(Count(db, QStringLiteral("SELECT COUNT(*) FROM notes WHERE id=%1").arg(n1)), 0);
        // n1 loses its row in each of the four tables, while n2's row in each stays.
        for (const char* t : {"annotations", "note_links", "attachments", "note_note_tags"}) {
            QCOMPARE(Count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE note_id=%2")
                                   .arg(QLatin1String(t))
                                   .arg(n1)),
                     0);
            QCOMPARE(Count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE note_id=%2")
                                   .arg(QLatin1String(t))
                                   .arg(n2)),
                     1);
        }
        // The full-text entry of n1 is removed along with its row.
        QCOMPARE(Count(db, QStringLiteral("SELECT COUNT(*) FROM notes_fts WHERE notes_fts MATCH "
                                          "'walrus'")),
                 0);
        QCOMPARE(db.GetNotesByNotebook(sub, nsByTitle, nsdAsc).size(), size_t(1));
        // "onlyA" is kept at count 0 after its only note is gone.
        QCOMPARE(TagSummary(db.GetAllNoteTags()), (QStringList{"onlyA:0", "shared:1", "sub:1"}));
        // The next note deletion anywhere removes the orphan.
        db.DeleteNote(n3);
        // Removing n3 takes "sub" with it and also clears the earlier orphan "onlyA"; "shared"
        // keeps its count of 1 from n2.
        QCOMPARE(TagSummary(db.GetAllNoteTags()), (QStringList{"shared:1"}));

        // Without its notes only the notebook row goes.
        db.DeleteNotebook(b, false);
        // With false the note row survives, but with its notebook row gone no notebook list
        // returns it.
        QCOMPARE(Count(db, QStringLiteral("SELECT COUNT(*) FROM notes WHERE id=%1").arg(n2)), 1);
        QCOMPARE(db.GetNotesByNotebook(b, nsByTitle, nsdAsc).size(), size_t(0));
    }

    void deleteNote()
    {
        TDatabase db(NewPath());
        const int64_t nb = db.CreateNotebook(QStringLiteral("N"), 0);
        // "doomed" gets a body so that its full-text entry can be checked after deletion.
        const int64_t doomed = db.CreateNote(nb, QStringLiteral("doomed"));
        const int64_t kept = db.CreateNote(nb, QStringLiteral("kept"));
        db.SaveNote(doomed, QStringLiteral("doomed"), QString(), QStringLiteral("<p>narwhal</p>"));
        for (int64_t n : {doomed, kept}) {
            db.AddTagToNote(n, QStringLiteral("shared"));
            db.CreateAnnotation(n, QStringLiteral("s"), QString(), QString());
            db.AddLink(n, QStringLiteral("u"), QString());
            db.AddAttachment(n, QStringLiteral("f"), QString(), QStringLiteral("attachments/f"), 1);
        }
        // "mine" is carried only by the note about to be deleted.
        db.AddTagToNote(doomed, QStringLiteral("mine"));
        db.DeleteNote(doomed);
        QCOMPARE(db.GetNote(doomed).Id, 0);
        for (const char* t : {"annotations", "note_links", "attachments", "note_note_tags"}) {
            QCOMPARE(Count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE note_id=%2")
                                   .arg(QLatin1String(t))
                                   .arg(doomed)),
                     0);
            QCOMPARE(Count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE note_id=%2")
                                   .arg(QLatin1String(t))
                                   .arg(kept)),
                     1);
        }
        QCOMPARE(Count(db, QStringLiteral("SELECT COUNT(*) FROM notes_fts WHERE notes_fts MATCH "
                                          "'narwhal'")),
                 0);
        // "mine" goes at once with its only note; "shared" drops to the one remaining note.
        QCOMPARE(TagSummary(db.GetAllNoteTags()), (QStringList{"shared:1"}));
        // A deleted id is never handed out again.
        QVERIFY(db.CreateNote(nb, QStringLiteral("next")) > kept);
    }

    void duplicateNote()
    {
        // The attachment records use paths relative to the program folder, so this folder is where
        // DuplicateNote looks for stored files.
        QTemporaryDir program;
        SetProgramFolder(program.path());
        const QString store = program.filePath(QStringLiteral("attachments"));
        QVERIFY(QDir().mkpath(store));
        // Only 0001.pdf and 0002 exist as regular files. The record naming 0003.txt has no file,
        // and the "old.doc" record has an empty path.
        WriteFile(store + QStringLiteral("/0001.pdf"), "%PDF-1");
        WriteFile(store + QStringLiteral("/0002"), "readme");
        // A folder where a file is expected cannot be copied: that attachment is left out.
        QVERIFY(QDir().mkpath(store + QStringLiteral("/0004.bin")));

        UseManualClock();
        // The store itself also lives in the program folder.
        TDatabase db(program.filePath(QStringLiteral("quorvel.db")));
        const int64_t nb = db.CreateNotebook(QStringLiteral("N"), 0);
        const int64_t src = db.CreateNote(nb, QStringLiteral("Memo"));
        db.SaveNote(src, QStringLiteral("Memo"), QStringLiteral("sum"),
                    QStringLiteral("<p>a <span id=\"an1\">marked</span> word</p>"));
        Exec(TDatabaseTestAccess::Conn(db),
             QStringLiteral("UPDATE notes SET sort_order=7 WHERE id=%1").arg(src));
        db.AddTagToNote(src, QStringLiteral("beta"));
        db.AddTagToNote(src, QStringLiteral("Alpha"));
        db.AddLink(src, QStringLiteral("https://a.example"), QStringLiteral("A"));
        db.AddLink(src, QStringLiteral("https://b.example"), QString());
        db.CreateAnnotation(src, QStringLiteral("an1"), QStringLiteral("marked"),
                            QStringLiteral("why"));
        // The recorded size 999 differs from the real 6 bytes; the copy keeps the record's number,
        // as checked below.
        db.AddAttachment(src, QStringLiteral("Report.PDF"), QStringLiteral("application/pdf"),
                         QStringLiteral("attachments/0001.pdf"), 999);
        db.AddAttachment(src, QStringLiteral("README"), QStringLiteral("text/plain"),
                         QStringLiteral("attachments/0002"), 6);
        db.AddAttachment(src, QStringLiteral("gone.txt"), QStringLiteral("text/plain"),
                         QStringLiteral("attachments/0003.txt"), 1);
        db.AddAttachment(src, QStringLiteral("old.doc"), QStringLiteral("application/msword"),
                         QString(), 5);
        db.AddAttachment(src, QStringLiteral("dir.bin"), QString(),
                         QStringLiteral("attachments/0004.bin"), 1);

        // Everything the duplicate writes is stamped kNoon + 100.
        FClockSeconds = 100;
        const int64_t copy = db.DuplicateNote(src);
        QVERIFY(copy > src);
        const TNote n = db.GetNote(copy);
        // The title gets " (copy)" appended; notebook, summary and body are copied as they are.
        QCOMPARE(n.Title, QStringLiteral("Memo (copy)"));
        QCOMPARE(n.NotebookId, nb);
        QCOMPARE(n.Summary, QStringLiteral("sum"));
        QCOMPARE(n.Body, db.GetNote(src).Body);
        TSQLConnection& c = TDatabaseTestAccess::Conn(db);
        // The copy keeps sort order 7, and both of its dates are the time of duplication. Its
        // body_text is rebuilt from the body: the span tags drop out and </p> adds the trailing
        // blank.
        QCOMPARE(Scalar(c, QStringLiteral("SELECT sort_order || '|' || created_at || '|' || "
                                          "updated_at || '|' || body_text FROM notes WHERE id=%1")
                               .arg(copy)),
                 QStringLiteral("7|%1|%1|a marked word ").arg(kNoon + 100));
        // Both tags are linked to the copy. The per-note list orders them ignoring ASCII case and
        // shows count 0.
        QCOMPARE(TagSummary(db.GetNoteTagsForNote(copy)), (QStringList{"Alpha:0", "beta:0"}));
        const TNoteLinkArray links = db.GetLinks(copy);
        QCOMPARE(links.size(), size_t(2));
        QCOMPARE(links[0].Url, QStringLiteral("https://a.example"));
        QCOMPARE(links[0].LinkLabel, QStringLiteral("A"));
        QCOMPARE(links[1].LinkLabel, QString());
        // Links keep URL and label but are restamped at the time of duplication.
        QCOMPARE(links[0].CreatedAt, kNoon + 100);
        const TAnnotationArray notes = db.GetAnnotationsByNote(copy);
        QCOMPARE(notes.size(), size_t(1));
        QCOMPARE(notes[0].SpanId, QStringLiteral("an1"));
        QCOMPARE(notes[0].Snippet, QStringLiteral("marked"));
        QCOMPARE(notes[0].Body, QStringLiteral("why"));

        // Only the two stored files that exist are copied, under new names.
        TNoteAttachmentArray files = db.GetAttachments(copy);
        QCOMPARE(files.size(), size_t(2));
        // Made in the same second, so either may come first.
        if (files[0].FileName != QLatin1String("Report.PDF"))
            std::swap(files[0], files[1]);
        // A lower-case hex GUID pattern. Each copied file gets a fresh name of this form, with
        // .pdf kept for the PDF record and no extension for README.
        const QString guid = QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                            "[0-9a-f]{12}");
        QCOMPARE(files[0].FileName, QStringLiteral("Report.PDF"));
        QCOMPARE(files[0].MimeType, QStringLiteral("application/pdf"));
        // The size comes from the record, not from the file, which holds only 6 bytes.
        QCOMPARE(files[0].FileSize, 999);
        QCOMPARE(files[0].CreatedAt, kNoon + 100);
        QVERIFY2(QRegularExpression(QStringLiteral("^attachments/%1\\.pdf$").arg(guid))
                     .match(files[0].FilePath)
                     .hasMatch(),
                 qPrintable(files[0].FilePath));
        QCOMPARE(files[1].FileName, QStringLiteral("README"));
        QVERIFY2(QRegularExpression(QStringLiteral("^attachments/%1$").arg(guid))
                     .match(files[1].FilePath)
                     .hasMatch(),
                 qPrintable(files[1].FilePath));
        QCOMPARE(FileBytes(program.filePath(files[0].FilePath)), QByteArray("%PDF-1"));
        QCOMPARE(FileBytes(program.filePath(files[1].FilePath)), QByteArray("readme"));
        // Nothing else was written into the attachment folder.
        QCOMPARE(QDir(store).entryList(QDir::Files).size(), 4);
        // The source keeps its own records and files.
        QCOMPARE(db.GetAttachments(src).size(), size_t(5));
        QCOMPARE(FileBytes(store + QStringLiteral("/0001.pdf")), QByteArray("%PDF-1"));

        // A copy of the copy.
        const int64_t second = db.DuplicateNote(copy);
        QCOMPARE(db.GetNote(second).Title, QStringLiteral("Memo (copy) (copy)"));
        QVERIFY(db.GetAttachments(second).at(0).FilePath != files[0].FilePath);
        // Three notes now carry each tag: the source, the copy and the copy of the copy.
        QCOMPARE(TagSummary(db.GetAllNoteTags()), (QStringList{"Alpha:3", "beta:3"}));

        // A missing note gives 0 and writes nothing.
        const int64_t before = Count(db, QStringLiteral("SELECT COUNT(*) FROM notes"));
        // 0 is the failure value, and the unchanged note count shows that nothing was inserted.
        QCOMPARE(db.DuplicateNote(12345), 0);
        QCOMPARE(Count(db, QStringLiteral("SELECT COUNT(*) FROM notes")), before);
    }

    // The one rule for the copy a record names: a regular file directly in the attachment
    // folder, with either separator; anything else a handed-over file may hold names none.
    void storedCopyPath_data()
    {
        // On top of the shared rows: a path in the right folder whose file does not exist, and an
        // empty path, both name no stored copy.
        AddStoredCopyRows();
        QTest::newRow("missing copy") << QStringLiteral("attachments/gone.txt") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void storedCopyPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, usable);
        QTemporaryDir program;
        SetProgramFolder(program.path());
        // The store is opened in the program folder before the check, as in the duplicate case
        // that uses the same rows.
        TDatabase db(program.filePath(QStringLiteral("quorvel.db")));
        const hostile::TFiles files(program.path());
        // A usable path comes back as the absolute path of real.txt under the program folder;
        // every other row gives an empty string.
        QCOMPARE(StoredCopyPath(files.Resolve(path)),
                 usable ? program.filePath(QStringLiteral("attachments/real.txt")) : QString());
    }

    // A duplicate copies only what the rule lets a record reach; every other record is left
    // out as one without a stored file, and nothing it names is read or written.
    void duplicateCopiesOnlyStoredCopies_data() { AddStoredCopyRows(); }
    void duplicateCopiesOnlyStoredCopies()
    {
        QFETCH(QString, path);
        QFETCH(bool, usable);
        // Only usable rows are expected to be copied, so the expected count of copied records and
        // new files is 1 or 0.
        const bool kept = usable;
        QTemporaryDir program;
        SetProgramFolder(program.path());
        TDatabase db(program.filePath(QStringLiteral("quorvel.db")));
        const hostile::TFiles files(program.path());
        const int64_t note =
            db.CreateNote(db.CreateNotebook(QStringLiteral("N"), 0), QStringLiteral("Memo"));
        db.AddAttachment(note, QStringLiteral("exhibit.txt"), QStringLiteral("text/plain"),
                         files.Resolve(path), 11);
        // Taken before duplication, so the check after it shows exactly one new file when the row
        // is usable and none otherwise.
        const QStringList before = files.FolderEntries();
        const int64_t copy = db.DuplicateNote(note);
        // A record left out does not make the duplicate fail; the note is still copied.
        QVERIFY(copy != 0);
        const TNoteAttachmentArray copied = db.GetAttachments(copy);
        QCOMPARE(copied.size(), size_t(kept ? 1 : 0));
        QCOMPARE(files.FolderEntries().size(), before.size() + (kept ? 1 : 0));
        if (kept)
            QCOMPARE(FileBytes(program.filePath(copied[0].FilePath)), QByteArray("a real copy"));
        files.VerifyUntouched();
    }

    // With a loose umask, what the store creates (the database file, the attachment folder, a
    // duplicate's copy) is readable and writable by the user only; what exists keeps its mode.
    void createdFilesArePrivate()
    {
        // With umask 0 nothing is taken off the mode at creation. The 0600 and 0700 checked below
        // must therefore come from the store asking for them.
        const mode_t previous = ::umask(0);
        // The guard restores the umask even when a failing QCOMPARE returns from the case early.
        auto restore = qScopeGuard([previous] { ::umask(previous); });
        const auto mode = [](const QString& APath) {
            struct stat st = {};
            // Keeps the permission bits together with the setuid, setgid and sticky bits, and
            // returns -1 when stat fails, so a missing file fails the comparison.
            return ::stat(QFile::encodeName(APath).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                          : -1;
        };
        QTemporaryDir program;
        SetProgramFolder(program.path());
        const QString path = program.filePath(QStringLiteral("quorvel.db"));
        {
            // The store is closed at the end of this block, before the file mode is checked.
            TDatabase db(path);
            const int64_t note =
                db.CreateNote(db.CreateNotebook(QStringLiteral("N"), 0), QStringLiteral("Memo"));
            // The stored file is written only after the folder exists.
            QVERIFY(EnsureAttachmentFolder());
            WriteFile(program.filePath(QStringLiteral("attachments/a.txt")), "exhibit");
            db.AddAttachment(note, QStringLiteral("a.txt"), QStringLiteral("text/plain"),
                             QStringLiteral("attachments/a.txt"), 7);
            const int64_t copy = db.DuplicateNote(note);
            // The duplicate's new copy of the file is 0600.
            QCOMPARE(mode(program.filePath(db.GetAttachments(copy).at(0).FilePath)), 0600);
        }
        QCOMPARE(mode(path), 0600);
        QCOMPARE(mode(AttachmentFolder()), 0700);

        // Existing ones keep theirs.
        QTemporaryDir other;
        // A second program folder, where the database file and the attachment folder will already
        // exist before the store uses them.
        SetProgramFolder(other.path());
        const QString existing = other.filePath(QStringLiteral("quorvel.db"));
        {
            // Creates the database file, which is then closed so its mode can be loosened.
            TDatabase db(existing);
        }
        // mkpath succeeds whether or not the folder already exists.
        QVERIFY(QDir().mkpath(AttachmentFolder()));
        QVERIFY(::chmod(QFile::encodeName(existing).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(AttachmentFolder()).constData(), 0755) == 0);
        {
            // Opening the store again and writing to it must not reset the loosened mode.
            TDatabase db(existing);
            db.CreateNotebook(QStringLiteral("N"), 0);
        }
        // Succeeds on the existing folder and leaves its mode as it is.
        QVERIFY(EnsureAttachmentFolder());
        QCOMPARE(mode(existing), 0644);
        QCOMPARE(mode(AttachmentFolder()), 0755);
    }

    // ---- note tags

    void tagNamesFoldASCIICaseOnly()
    {
        TDatabase db(NewPath());
        const int64_t nb = db.CreateNotebook(QStringLiteral("N"), 0);
        const int64_t n1 = db.CreateNote(nb, QStringLiteral("1"));
        const int64_t n2 = db.CreateNote(nb, QStringLiteral("2"));
        // "Tax" and "tax" fold to the one tag, which keeps the spelling first added. "Äpfel" and
        // "äpfel" differ outside ASCII, so they stay two tags.
        db.AddTagToNote(n1, QStringLiteral("Tax"));
        db.AddTagToNote(n2, QStringLiteral("tax"));
        db.AddTagToNote(n1, QStringLiteral("Äpfel"));
        db.AddTagToNote(n2, QStringLiteral("äpfel"));
        db.AddTagToNote(n1, QStringLiteral("beta"));
        db.AddTagToNote(n1, QStringLiteral("Alpha"));
        // The order ignores ASCII case, so "beta" comes before "Tax". Both Ä spellings follow all
        // ASCII names, in byte order: upper-case Ä has the lower second byte.
        QCOMPARE(TagSummary(db.GetAllNoteTags()),
                 (QStringList{"Alpha:1", "beta:1", "Tax:2", "Äpfel:1", "äpfel:1"}));
        QCOMPARE(TagSummary(db.GetNoteTagsForNote(n1)),
                 (QStringList{"Alpha:0", "beta:0", "Tax:0", "Äpfel:0"}));
        // Index 2 is "Tax"; any ASCII case of the name finds that tag.
        QCOMPARE(db.EnsureTag(QStringLiteral("TAX")), db.GetAllNoteTags().at(2).Id);
        QCOMPARE(Titles(db.GetNotesByTag(db.EnsureTag(QStringLiteral("tax")), nsByTitle, nsdAsc)),
                 (QStringList{"1", "2"}));
    }

    void addTagTrimsAndIgnoresRepeats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        // Trimming removes blanks and control characters at both ends, such as tab, CR, LF, 0x01,
        // 0x1f and BEL, and keeps the inside of the name unchanged.
        QTest::newRow("plain") << "work"
                               << "work";
        QTest::newRow("blanks around") << "  work  "
                                       << "work";
        QTest::newRow("control characters around") << "\t\r\nwork\x01\x1f"
                                                   << "work";
        QTest::newRow("inner blank kept") << " two words "
                                          << "two words";
        // A name that is empty after trimming must not reach the database.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only blanks") << "   "
                                     << "";
        QTest::newRow("only control characters") << "\t\n\x7"
                                                 << "";
    }

    void addTagTrimsAndIgnoresRepeats()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        // TTrace records the SQL statements the store runs. It is cleared after setup, so only the
        // statements of AddTagToNote are counted.
        TTrace trace;
        TDatabase db(NewPath());
        const int64_t note = db.CreateNote(db.CreateNotebook(QStringLiteral("N"), 0), {});
        trace.Clear();
        db.AddTagToNote(note, name);
        if (stored.isEmpty()) {
            // An empty name after trimming runs no statement at all, not even a read.
            QVERIFY(trace.Statements().isEmpty());
            QCOMPARE(db.GetAllNoteTags().size(), size_t(0));
            return;
        }
        // Adding the raw name again and then the trimmed name must both find the existing link,
        // leaving one tag counted once.
        db.AddTagToNote(note, name);
        db.AddTagToNote(note, stored);
        QCOMPARE(TagSummary(db.GetAllNoteTags()), QStringList{stored + QStringLiteral(":1")});
    }

    void ensureTagDoesNotTrim()
    {
        TDatabase db(NewPath());
        // Unlike AddTagToNote, EnsureTag keeps the blank, so " x" is a tag of its own. ASCII case
        // still folds, so "X" finds "x".
        const int64_t plain = db.EnsureTag(QStringLiteral("x"));
        const int64_t padded = db.EnsureTag(QStringLiteral(" x"));
        QVERIFY(plain != padded);
        QCOMPARE(db.EnsureTag(QStringLiteral("X")), plain);
        // " x" sorts first because the blank is below every letter.
        QCOMPARE(TagSummary(db.GetAllNoteTags()), (QStringList{" x:0", "x:0"}));
    }

    void removeTag()
    {
        TDatabase db(NewPath());
        const int64_t nb = db.CreateNotebook(QStringLiteral("N"), 0);
        const int64_t n1 = db.CreateNote(nb, QStringLiteral("1"));
        const int64_t n2 = db.CreateNote(nb, QStringLiteral("2"));
        db.AddTagToNote(n1, QStringLiteral("both"));
        db.AddTagToNote(n2, QStringLiteral("both"));
        db.AddTagToNote(n1, QStringLiteral("one"));
        const int64_t both = db.EnsureTag(QStringLiteral("both"));
        // "both" drops to one note and is kept.
        db.RemoveTagFromNote(n1, both);
        QCOMPARE(TagSummary(db.GetAllNoteTags()), (QStringList{"both:1", "one:1"}));
        // "one" loses its only note and is removed from the tag list at once.
        db.RemoveTagFromNote(n1, db.EnsureTag(QStringLiteral("one")));
        QCOMPARE(TagSummary(db.GetAllNoteTags()), (QStringList{"both:1"}));
        // The last link of "both" goes, and the tag goes with it, leaving no tags.
        db.RemoveTagFromNote(n2, both);
        QCOMPARE(db.GetAllNoteTags().size(), size_t(0));

        // Removing a tag the note does not carry, or one that does not exist, changes nothing.
        db.AddTagToNote(n1, QStringLiteral("first"));
        db.AddTagToNote(n2, QStringLiteral("second"));
        // The note does not carry this tag. Next come a tag id with no tag and a note id with no
        // note; none of the three calls removes anything.
        db.RemoveTagFromNote(n2, db.EnsureTag(QStringLiteral("first")));
        db.RemoveTagFromNote(n2, 4242);
        db.RemoveTagFromNote(4242, db.EnsureTag(QStringLiteral("second")));
        QCOMPARE(TagSummary(db.GetAllNoteTags()), (QStringList{"first:1", "second:1"}));
        QCOMPARE(TagSummary(db.GetNoteTagsForNote(n1)), QStringList{"first:0"});
        QCOMPARE(TagSummary(db.GetNoteTagsForNote(n2)), QStringList{"second:0"});
    }

    // ---- attachment, link and annotation records

    void attachments()
    {
        // The first attachment is stamped kNoon + 50, the second, added later, kNoon + 10.
        UseManualClock(50);
        TDatabase db(NewPath());
        const int64_t note = 77; // no such note: the records are stored all the same
        const int64_t later =
            db.AddAttachment(note, QStringLiteral("b.png"), QStringLiteral("image/png"),
                             QStringLiteral("attachments/b.png"), 2048);
        FClockSeconds = 10;
        const int64_t earlier =
            db.AddAttachment(note, QStringLiteral("a.txt"), QString(), QString(), 3);
        db.AddAttachment(note + 1, QStringLiteral("c"), QString(), QStringLiteral("attachments/c"),
                         1);
        // The list is ordered by creation stamp, so the record added second, with the older stamp,
        // comes first.
        const TNoteAttachmentArray list = db.GetAttachments(note);
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[0].Id, earlier);
        QCOMPARE(list[1].Id, later);
        QCOMPARE(list[1].NoteId, note);
        QCOMPARE(list[1].FileName, QStringLiteral("b.png"));
        QCOMPARE(list[1].MimeType, QStringLiteral("image/png"));
        QCOMPARE(list[1].FilePath, QStringLiteral("attachments/b.png"));
        QCOMPARE(list[1].FileSize, 2048);
        QCOMPARE(list[1].CreatedAt, kNoon + 50);
        // Only records with a non-empty stored path appear here, so the record with an empty path
        // is missing.
        QCOMPARE(db.GetAttachmentFilePaths(note), TStringArray{"attachments/b.png"});
        db.DeleteAttachment(later);
        QCOMPARE(db.GetAttachments(note).size(), size_t(1));
        // Deleting the one record with a path leaves an empty path list, while the other record
        // remains.
        QCOMPARE(db.GetAttachmentFilePaths(note), TStringArray{});
        // The record of the neighbouring note id is untouched throughout.
        QCOMPARE(db.GetAttachments(note + 1).size(), size_t(1));
    }

    void links()
    {
        UseManualClock(20);
        TDatabase db(NewPath());
        const int64_t newer =
            db.AddLink(5, QStringLiteral("https://b.example/?q=1&r='2'"), QString());
        FClockSeconds = 0;
        const int64_t older =
            db.AddLink(5, QStringLiteral("https://a.example"), QStringLiteral("Label"));
        const TNoteLinkArray list = db.GetLinks(5);
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[0].Id, older);
        QCOMPARE(list[0].LinkLabel, QStringLiteral("Label"));
        QCOMPARE(list[0].NoteId, 5);
        QCOMPARE(list[1].Url, QStringLiteral("https://b.example/?q=1&r='2'"));
        QCOMPARE(list[1].LinkLabel, QString());
        QCOMPARE(list[1].CreatedAt, kNoon + 20);
        db.DeleteLink(newer);
        QCOMPARE(db.GetLinks(5).size(), size_t(1));
        // Links of another note id are not returned.
        QCOMPARE(db.GetLinks(6).size(), size_t(0));
    }

    void annotations()
    {
        UseManualClock();
        TDatabase db(NewPath());
        const int64_t a = db.CreateAnnotation(3, QStringLiteral("sp1"), QStringLiteral("text"),
                                              QStringLiteral("first"));
        // The update happens at second 40, but CreatedAt stays kNoon, since an update does not
        // restamp creation.
        FClockSeconds = 40;
        // An empty body is stored as given and reads back empty.
        db.UpdateAnnotation(a, QString());
        TAnnotationArray list = db.GetAnnotationsByNote(3);
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(list[0].Id, a);
        QCOMPARE(list[0].NoteId, 3);
        QCOMPARE(list[0].SpanId, QStringLiteral("sp1"));
        QCOMPARE(list[0].Snippet, QStringLiteral("text"));
        QCOMPARE(list[0].Body, QString());
        QCOMPARE(list[0].CreatedAt, kNoon);
        db.DeleteAnnotation(a);
        QCOMPARE(db.GetAnnotationsByNote(3).size(), size_t(0));
    }

    void syncAnnotations_data()
    {
        QTest::addColumn<QStringList>("keep");
        QTest::addColumn<QStringList>("left");
        // Stored and matched as plain text: a span id containing quotes and SQL keywords must be
        // kept or deleted like any other id.
        const QString hostile = QStringLiteral("x') OR ('1'='1");
        const QStringList all{"a", "it's", hostile, "b"};
        // An empty keep list deletes all four annotations of note 1.
        QTest::newRow("empty keep list") << QStringList{} << QStringList{};
        QTest::newRow("keep all") << all << all;
        QTest::newRow("span id with a quote") << QStringList{"it's"} << QStringList{"it's"};
        QTest::newRow("span id that reads as SQL") << QStringList{hostile} << QStringList{hostile};
        // Ids matching nothing on the note are ignored; only "a" is kept.
        QTest::newRow("unknown ids") << QStringList{"zz", "a", "'"} << QStringList{"a"};
        // "z" exists only on note 2, so it keeps nothing on note 1.
        QTest::newRow("ids of another note only") << QStringList{"z"} << QStringList{};
        // Repeats in the keep list do not change what is kept.
        QTest::newRow("repeated ids") << QStringList{"b", "b", "a"} << QStringList{"a", "b"};
    }

    void syncAnnotations()
    {
        QFETCH(QStringList, keep);
        QFETCH(QStringList, left);
        TTrace trace;
        TDatabase db(NewPath());
        const QString hostile = QStringLiteral("x') OR ('1'='1");
        for (const QString& s :
             {QStringLiteral("a"), QStringLiteral("it's"), hostile, QStringLiteral("b")})
            db.CreateAnnotation(1, s, QString(), QString());
        // Note 2 shares the span id "a" with note 1, and the last check shows note 2's annotations
        // are never touched.
        db.CreateAnnotation(2, QStringLiteral("a"), QString(), QString());
        db.CreateAnnotation(2, QStringLiteral("z"), QString(), QString());
        trace.Clear();
        // Converts the Qt list into the store's string array type without changing order or
        // repeats.
        const TStringArray keepIds(keep.begin(), keep.end());
        const int32_t deleted = db.SyncAnnotations(1, keepIds);
        QStringList got = Spans(db.GetAnnotationsByNote(1));
        got.sort();
        left.sort();
        QCOMPARE(got, left);
        // Note 1 starts with four annotations, so the deleted count must equal four minus those
        // left; for example, keeping only "a" deletes 3.
        QCOMPARE(deleted, 4 - int(left.size()));
        // One COMMIT when anything is deleted, none when nothing is.
        QCOMPARE(trace.Count(QStringLiteral("COMMIT")), deleted > 0 ? 1 : 0);
        QCOMPARE(Spans(db.GetAnnotationsByNote(2)), (QStringList{"a", "z"}));
        // A note without annotations.
        trace.Clear();
        // A note with no annotations deletes nothing and commits nothing.
        QCOMPARE(db.SyncAnnotations(3, keepIds), 0);
        QCOMPARE(trace.Count(QStringLiteral("COMMIT")), 0);
    }

    // ---- settings

    void settingInt_data()
    {
        // kind picks how the setting row is made: "missing" writes no row, "null" writes a NULL
        // value, and "text" writes the stored string.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("value");
        // 42 is the default passed to GetSettingInt, so it marks every case read as not a number.
        QTest::newRow("missing") << "missing"
                                 << "" << 42;
        QTest::newRow("NULL") << "null"
                              << "" << 42;
        QTest::newRow("empty") << "text"
                               << "" << 42;
        QTest::newRow("number") << "text"
                                << "7" << 7;
        QTest::newRow("negative") << "text"
                                  << "-5" << -5;
        // The accepted range is that of a 32-bit int; one past either end gives the default,
        // without wrapping.
        QTest::newRow("largest") << "text"
                                 << "2147483647" << 2147483647;
        // Written through a 64-bit literal because 2147483648 does not fit in an int.
        QTest::newRow("smallest") << "text"
                                  << "-2147483648" << int(-2147483648LL);
        QTest::newRow("one above the largest") << "text"
                                               << "2147483648" << 42;
        QTest::newRow("one below the smallest") << "text"
                                                << "-2147483649" << 42;
        QTest::newRow("letters") << "text"
                                 << "abc" << 42;
        QTest::newRow("trailing letters") << "text"
                                          << "12abc" << 42;
        QTest::newRow("fraction") << "text"
                                  << "3.5" << 42;
        // Only an optional minus sign and decimal digits, as SetSettingInt writes them.
        QTest::newRow("leading blank") << "text"
                                       << " 5" << 42;
        QTest::newRow("trailing blank") << "text"
                                        << "5 " << 42;
        QTest::newRow("plus sign") << "text"
                                   << "+5" << 42;
        QTest::newRow("tab and line end") << "text"
                                          << "\t7\n"
                                          << 42;
        QTest::newRow("minus sign alone") << "text"
                                          << "-" << 42;
        QTest::newRow("two minus signs") << "text"
                                         << "--5" << 42;
        // "-0" is accepted and reads as 0.
        QTest::newRow("minus zero") << "text"
                                    << "-0" << 0;
        QTest::newRow("leading zeros") << "text"
                                       << "007" << 7;
        // Leading zeros are not limited in count; only the value must fit.
        QTest::newRow("many digits") << "text"
                                     << "000000000000000000002147483647" << 2147483647;
        // Too large even for 64 bits, and still just the default rather than a wrapped number.
        QTest::newRow("beyond 64 bits") << "text"
                                        << "99999999999999999999999" << 42;
        // A decimal digit from another script is rejected; only ASCII 0 to 9 count.
        QTest::newRow("other digits") << "text" << QString::fromUtf8("\u0663") << 42;
        QTest::newRow("hexadecimal") << "text"
                                     << "0x10" << 42;
    }

    void settingInt()
    {
        QFETCH(QString, kind);
        QFETCH(QString, stored);
        QFETCH(int, value);
        TDatabase db(NewPath());
        TSQLConnection& c = TDatabaseTestAccess::Conn(db);
        if (kind == QLatin1String("null")) {
            // The settings table takes two values per row, the key and then the value.
            Exec(c, QStringLiteral("INSERT INTO settings VALUES ('k', NULL)"));
        } else if (kind == QLatin1String("text")) {
            TSQLQuery q(&c, nullptr);
            // The value is bound as a text parameter, so the exact string of each row, blanks and
            // control characters included, is what gets stored.
            q.SetSQL(QStringLiteral("INSERT INTO settings VALUES ('k', :v)"));
            q.BindText("v", stored);
            q.ExecSQL();
        }
        // Every row reads the same key, so the outcome depends only on how the row was made.
        QCOMPARE(db.GetSettingInt(QStringLiteral("k"), 42), value);
    }

    void settingText()
    {
        // One path is opened twice, so the second store shows what was written to disk.
        const QString path = NewPath();
        {
            TDatabase db(path);
            // The default is returned while the key has no row.
            QCOMPARE(db.GetSetting(QStringLiteral("k"), QStringLiteral("dflt")),
                     QStringLiteral("dflt"));
            db.SetSetting(QStringLiteral("k"), QStringLiteral("one"));
            // A second write to the same key replaces the value and does not add a row.
            db.SetSetting(QStringLiteral("k"), QStringLiteral("two"));
            // Integers are stored as decimal text; the raw value is read back below as "-17".
            db.SetSettingInt(QStringLiteral("neg"), -17);
            db.SetSettingInt(QStringLiteral("last_note_id"), 2147483647);
            Exec(TDatabaseTestAccess::Conn(db),
                 QStringLiteral("INSERT INTO settings VALUES ('nothing', NULL)"));
            db.SetSetting(QStringLiteral("empty"), QString());
        }
        TDatabase db(path);
        // After reopening, only the later value remains, in a single row.
        QCOMPARE(db.GetSetting(QStringLiteral("k"), QString()), QStringLiteral("two"));
        QCOMPARE(Count(db, QStringLiteral("SELECT COUNT(*) FROM settings WHERE key='k'")), 1);
        QCOMPARE(Scalar(TDatabaseTestAccess::Conn(db),
                        QStringLiteral("SELECT value FROM settings WHERE key='neg'")),
                 QStringLiteral("-17"));
        QCOMPARE(db.GetSettingInt(QStringLiteral("neg"), 0), -17);
        QCOMPARE(db.GetSettingInt(QStringLiteral("last_note_id"), 0), 2147483647);
        // A NULL value reads as an empty string, not as the default.
        QCOMPARE(db.GetSetting(QStringLiteral("nothing"), QStringLiteral("dflt")), QString());
        // A value set empty reads empty, while GetSettingInt treats the same empty text as no
        // number and returns its default, 9.
        QCOMPARE(db.GetSetting(QStringLiteral("empty"), QStringLiteral("dflt")), QString());
        QCOMPARE(db.GetSettingInt(QStringLiteral("empty"), 9), 9);
    }
};

// Builds main with a QCoreApplication and runs every case, so no GUI is needed. The moc file
// included below is required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
