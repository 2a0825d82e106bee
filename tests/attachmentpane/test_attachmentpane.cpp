/*
 * Qt Test cases for the attachment pane and its storage helpers. They cover MIME guesses, stored
 * path names, file URLs, attaching and listing, the attach dialog's folder, refusal of files that
 * are not regular, recorded sizes, failed copies, messages, records naming no stored copy, export
 * names, file modes, export and delete, and the pane's height. Dialogs are scripted: a test queues
 * dlgseam answers before the click that opens a dialog, and cleanup fails if a dialog went
 * unanswered or an answer was left over. init gives every test a fresh TTestStore and a note in a
 * new notebook, and TPaneInBar places the pane as the editor does.
 */
#include "../dmdialogs/testsupport.h"
#include "attachmentpane.h"
#include "attachstore.h"
#include "hostilecopies.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// QVERIFY here returns only from this helper, but a failure is still recorded for the test.
void WriteFile(const QString& APath, const QByteArray& AData)
{
    QFile f(APath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(AData);
}

// A file that cannot be opened reads as empty, so a missing file never matches the expected
// content.
QByteArray ReadFile(const QString& APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pane as the editor holds it: filling a bottom bar of 83 pixels under a larger owner.
struct TPaneInBar
{
    // Members are initialised in order: Owner first, then Bar under it, then Pane under Bar. The
    // unique_ptr deletes the whole tree when the fixture goes out of scope.
    std::unique_ptr<TPanel> Owner = std::make_unique<TPanel>();
    TPanel* Bar = new TPanel(Owner.get());
    TAttachmentPane* Pane = new TAttachmentPane(Bar);
    TPaneInBar()
    {
        // The 5-pixel top and 48-pixel bottom panels leave the pane 83 - 5 - 48 = 30 pixels, the
        // header height that later checks expect when it is collapsed.
        Bar->AddAligned(new TPanel(Bar), alTop, 5);
        Bar->AddAligned(new TPanel(Bar), alBottom, 48);
        Bar->AddAligned(Pane, alClient);
        Owner->AddAligned(Bar, alBottom, 83);
        Owner->resize(500, 700);
        Owner->show();
    }
    // Finds a button by its caption in a list row, or returns nullptr. at() requires the row to
    // exist.
    QPushButton* RowButton(int ARow, const QString& ACaption) const
    {
        for (auto* b : Pane->ListScroll()->Rows().at(ARow)->findChildren<QPushButton*>())
            if (b->text() == ACaption)
                return b;
        return nullptr;
    }
};

} // namespace

class TestAttachmentPane : public QObject
{
    Q_OBJECT

    TTestStore* FStore = nullptr;
    int64_t FNote = 0;

    // Queues one OK press for each message box a step is expected to show.
    static void ExpectMessages(int ACount)
    {
        for (int i = 0; i < ACount; ++i)
            dlgseam::PushAnswer(dlgseam::PressButton(QMessageBox::Ok));
    }

private Q_SLOTS:
    // This name is the title part of each "title|text" entry that dlgseam::Shown records for a
    // message box.
    void initTestCase() { QGuiApplication::setApplicationDisplayName("Quorvel"); }
    void init()
    {
        StartScriptedDialogs();
        // At 96 ppi the scaled sizes equal the plain values the checks compare with, such as 30 +
        // 200.
        SetScreenPPI(96);
        FStore = new TTestStore;
        FNote = AppDB->CreateNote(AppDB->CreateNotebook("nb", 0), "n");
    }
    void cleanup()
    {
        delete FStore;
        // Lists the titles of dialogs that were shown with no answer queued.
        QVERIFY2(dlgseam::Unanswered().isEmpty(), qPrintable(dlgseam::Unanswered().join(", ")));
        QCOMPARE(dlgseam::PendingAnswers(), 0);
    }

    // The extension is read case-insensitively, and only after the last dot of the last path part.
    // "a.b.txt" is text, and "dir.v2/README" has no extension. Unknown types fall back to
    // application/octet-stream and cannot be previewed.
    void mimeTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<bool>("preview");
        QTest::newRow("upper pdf") << "Report.PDF"
                                   << "application/pdf" << true;
        QTest::newRow("htm") << "page.htm"
                             << "text/html" << true;
        QTest::newRow("txt") << "a.b.txt"
                             << "text/plain" << true;
        QTest::newRow("jpeg") << "x.JPEG"
                              << "image/jpeg" << true;
        QTest::newRow("svg") << "d.svg"
                             << "image/svg+xml" << true;
        QTest::newRow("webp") << "d.webp"
                              << "image/webp" << true;
        QTest::newRow("none") << "README"
                              << "application/octet-stream" << false;
        QTest::newRow("docx") << "letter.docx"
                              << "application/octet-stream" << false;
        QTest::newRow("dot in folder") << "dir.v2/README"
                                       << "application/octet-stream" << false;
    }
    void mimeTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QFETCH(bool, preview);
        QCOMPARE(MimeTypeForFile(name), mime);
        QCOMPARE(CanPreview(mime), preview);
    }

    void storedNamesAndAddresses()
    {
        // A stored path is "attachments/" plus a lowercase GUID plus the optional extension.
        static const QRegularExpression guid(
            "^attachments/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}(\\..*)?$");
        const QString a = UniqueRelPath("Report.PDF");
        QVERIFY2(guid.match(a).hasMatch(), qPrintable(a));
        // The extension is lowercased: "Report.PDF" is stored with ".pdf".
        QVERIFY(a.endsWith(".pdf"));
        // The same name gives a different path on every call.
        QVERIFY(UniqueRelPath("Report.PDF") != a);
        const QString bare = UniqueRelPath("README");
        QVERIFY(guid.match(bare).hasMatch());
        QCOMPARE(QFileInfo(bare).suffix(), QString());
        // FullPath joins the store's folder and the relative path.
        QCOMPARE(FullPath(a), FStore->Dir.path() + "/" + a);

        // Blanks, "#" and "%" in the folder are escaped, and the address names the file.
        const QString odd = "/tmp/case files #2/100% done/a b.pdf";
        const QString url = FileUrl(odd);
        // A blank becomes %20, "#" becomes %23 and "%" becomes %25.
        QVERIFY2(url.startsWith("file:///tmp/case%20files%20%232/100%25%20done/"), qPrintable(url));
        QCOMPARE(QUrl(url).toLocalFile(), odd);
        // Backslashes do not survive in the address.
        QCOMPARE(FileUrl("C:\\x\\y.txt").contains('\\'), false);
    }

    void attachCopiesAndLists()
    {
        const QString source = FStore->Path("Report.PDF");
        WriteFile(source, "%PDF-1.4 body");
        // A record with no stored path already counts in the header, which reads "(1)" before
        // anything is attached.
        AppDB->AddAttachment(FNote, "old.txt", "text/plain", "", 3);
        TPaneInBar f;
        f.Pane->LoadForNote(FNote);
        QCOMPARE(f.Pane->ToggleButton()->text(), QString("\u25B6 Attachments (1)"));
        // Attaching the same source twice makes two records and two separate copies.
        for (int i = 0; i < 2; ++i) {
            dlgseam::PushAnswer(dlgseam::ChooseFile(source));
            f.Pane->AttachButton()->click();
        }
        const TNoteAttachmentArray list = AppDB->GetAttachments(FNote);
        QCOMPARE(list.size(), size_t(3));
        for (size_t i = 1; i < 3; ++i) {
            QCOMPARE(list[i].FileName, QString("Report.PDF"));
            QCOMPARE(list[i].MimeType, QString("application/pdf"));
            // 13 is the length of "%PDF-1.4 body".
            QCOMPARE(list[i].FileSize, int64_t(13));
            QVERIFY(list[i].FilePath.startsWith("attachments/"));
            QVERIFY(list[i].FilePath.endsWith(".pdf"));
            QCOMPARE(ReadFile(FullPath(list[i].FilePath)), QByteArray("%PDF-1.4 body"));
        }
        QVERIFY(list[1].FilePath != list[2].FilePath);
        // Expanded by the first attach, S(200) taller than the header; the new rows last.
        QVERIFY(f.Pane->Expanded());
        QCOMPARE(f.Pane->height(), 30 + 200);
        QCOMPARE(f.Pane->ToggleButton()->text(), QString("\u25BC Attachments (3)"));
        QVERIFY(f.Pane->ListScroll()->isVisible());
        QCOMPARE(f.Pane->Attachments().back().Id, list[2].Id);
        // The first dialog shown is the attach dialog, titled "Attach file".
        QCOMPARE(dlgseam::Shown().first(), QString("Attach file"));
        // Collapsing leaves just the header.
        f.Pane->ToggleButton()->click();
        QCOMPARE(f.Pane->height(), 30);
        QVERIFY(!f.Pane->ListScroll()->isVisible());
    }

    // The attach dialog opens in the user's home folder, then in the folder of the file chosen
    // last (also when that file was refused); a cancelled dialog changes nothing. "+ Attach" is
    // enabled only while a note is open.
    void attachDialogFolder()
    {
        const QString home = FStore->Path("home"), docs = FStore->Path("docs");
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(docs + "/sub"));
        // HOME points at a test folder for this test, and the scope guard restores it on every
        // exit.
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
        WriteFile(docs + "/a.txt", "a");
        TPaneInBar f;
        QVERIFY(!f.Pane->AttachButton()->isEnabled());
        f.Pane->LoadForNote(FNote);
        QVERIFY(f.Pane->AttachButton()->isEnabled());
        QStringList opened;
        // Each answer records the folder the dialog opened in. An empty path cancels; otherwise
        // the path is chosen.
        auto answer = [&](const QString& APath) {
            return [&opened, APath](QDialog& ADialog) {
                opened << static_cast<QFileDialog&>(ADialog).directory().absolutePath();
                if (APath.isEmpty())
                    ADialog.reject();
                else
                    dlgseam::ChooseFile(APath)(ADialog);
            };
        };
        dlgseam::PushAnswer(answer(docs + "/a.txt"));
        f.Pane->AttachButton()->click();
        dlgseam::PushAnswer(answer(QString()));
        f.Pane->AttachButton()->click();
        dlgseam::PushAnswer(answer(docs + "/sub"));
        ExpectMessages(1);
        f.Pane->AttachButton()->click();
        dlgseam::PushAnswer(answer(QString()));
        f.Pane->AttachButton()->click();
        // The first dialog opens at home. Choosing docs/a.txt moves it to docs, and the cancel
        // keeps docs. Choosing the folder docs/sub is refused with one message, but its parent
        // docs is remembered, so the last dialog opens in docs too. Only a.txt is attached.
        QCOMPARE(opened, (QStringList{home, docs, docs, docs}));
        QCOMPARE(AppDB->GetAttachments(FNote).size(), size_t(1));
        f.Pane->LoadForNote(0);
        QVERIFY(!f.Pane->AttachButton()->isEnabled());
    }

    // Only a regular file is attached; anything else is refused before it is opened (a pipe
    // without a writer would hold the window), and nothing is stored.
    void onlyRegularFilesAttached_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("socket") << "socket";
        QTest::newRow("folder") << "folder";
        QTest::newRow("device") << "device";
    }
    void onlyRegularFilesAttached()
    {
        QFETCH(QString, kind);
        QString path = FStore->Path(kind);
        int sock = -1;
        // The socket is closed on every exit, including a failed check.
        const auto closeSocket = qScopeGuard([&] {
            if (sock >= 0)
                ::close(sock);
        });
        if (kind == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "socket") {
            sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(sock >= 0);
            sockaddr_un addr = {};
            addr.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            // addr is zeroed and the name must be shorter than sun_path, so the copied name stays
            // zero-terminated.
            QVERIFY(size_t(name.size()) < sizeof addr.sun_path);
            std::memcpy(addr.sun_path, name.constData(), name.size());
            QCOMPARE(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            // The device case uses /dev/null, which needs no setup.
            path = "/dev/null";
        }
        TPaneInBar f;
        f.Pane->LoadForNote(FNote);
        dlgseam::PushAnswer(dlgseam::ChooseFile(path));
        ExpectMessages(1);
        f.Pane->AttachButton()->click();
        QCOMPARE(dlgseam::Shown().last(),
                 "Quorvel|Only a regular file can be attached; this is a folder, a pipe, a "
                 "socket or a device: " +
                     path);
        QVERIFY(AppDB->GetAttachments(FNote).empty());
        // The attachment folder holds no partial copy.
        QVERIFY(QDir(AttachDir()).isEmpty());
    }

    // The record holds the number of bytes copied, also for a file that reports no size; a
    // copy that fails part way leaves no file behind.
    void sizeIsWhatWasCopied()
    {
        TPaneInBar f;
        f.Pane->LoadForNote(FNote);
        // /proc files report size 0 but have content. A nonzero stored size therefore proves the
        // record counts the bytes actually copied.
        const QString source = "/proc/self/status";
        QCOMPARE(QFileInfo(source).size(), qint64(0));
        dlgseam::PushAnswer(dlgseam::ChooseFile(source));
        f.Pane->AttachButton()->click();
        const TNoteAttachmentArray list = AppDB->GetAttachments(FNote);
        QCOMPARE(list.size(), size_t(1));
        const qint64 stored = QFileInfo(FullPath(list[0].FilePath)).size();
        QVERIFY(stored > 0);
        QCOMPARE(list[0].FileSize, stored);
    }
    void failedCopyLeavesNoFile()
    {
        TPaneInBar f;
        f.Pane->LoadForNote(FNote);
        // A regular file whose first read fails.
        dlgseam::PushAnswer(dlgseam::ChooseFile("/proc/self/mem"));
        bool raised = false;
        try {
            // Called directly so that the error it throws can be caught here.
            f.Pane->AttachBtnClick();
        } catch (const std::exception& AError) {
            raised = QString::fromUtf8(AError.what()).startsWith("Cannot read /proc/self/mem");
        }
        QVERIFY(raised);
        QVERIFY(AppDB->GetAttachments(FNote).empty());
        // The folder exists after the attempt, yet no leftover copy remains in it.
        QVERIFY(QDir(AttachDir()).exists());
        QVERIFY(QDir(AttachDir()).isEmpty());
    }

    void messagesWithoutUsableCopy()
    {
        TPaneInBar f;
        f.Pane->LoadForNote(0);
        // Without a note "+ Attach" is disabled; should the command run all the same, it says
        // why it does nothing.
        QVERIFY(!f.Pane->AttachButton()->isEnabled());
        ExpectMessages(1);
        f.Pane->AttachBtnClick();
        QCOMPARE(dlgseam::Shown(),
                 QStringList{"Quorvel|Please open a note before attaching a file."});

        WriteFile(FStore->Path("quorvel-outside.txt"), "keep");
        // Three records that cannot be used: one with no path (legacy), one whose file is missing,
        // and one whose path climbs out of the folder with "..".
        AppDB->AddAttachment(FNote, "legacy.bin", "application/octet-stream", "", 9);
        AppDB->AddAttachment(FNote, "gone.txt", "text/plain", "attachments/missing.txt", 1);
        AppDB->AddAttachment(FNote, "escape.txt", "text/plain",
                             "attachments/../quorvel-outside.txt", 4);
        f.Pane->LoadForNote(FNote);
        // Clears the record of shown dialogs so the next comparison sees only the messages below.
        dlgseam::Reset();
        // Only three messages are expected, because row 7 does not exist and shows nothing.
        ExpectMessages(3);
        f.Pane->OpenClick(0);
        f.Pane->ExportClick(1);
        f.Pane->OpenClick(2);
        f.Pane->OpenClick(7); // no such row
        QCOMPARE(dlgseam::Shown(),
                 (QStringList{"Quorvel|This attachment has no file on disk (legacy BLOB record).",
                              "Quorvel|File not found: " + FStore->Dir.path() +
                                  "/attachments/missing.txt",
                              "Quorvel|File not found: " + FStore->Dir.path() +
                                  "/attachments/../quorvel-outside.txt"}));
        // No preview was opened for any of them.
        QVERIFY(!f.Pane->ViewerOuter()->isVisibleTo(f.Pane));

        // Deleting removes the records; a path leaving the folder never deletes that file.
        dlgseam::Reset();
        // Row 2 is deleted before row 0, so index 0 still names legacy.bin; afterwards only
        // gone.txt is left.
        dlgseam::PushAnswer(Yes());
        f.RowButton(2, "\u2715")->click();
        dlgseam::PushAnswer(Yes());
        f.RowButton(0, "\u2715")->click();
        QCOMPARE(dlgseam::Shown().first(),
                 QString("Delete Attachment|Delete \"escape.txt\" from this note?"));
        QCOMPARE(AppDB->GetAttachments(FNote).size(), size_t(1));
        QCOMPARE(AppDB->GetAttachments(FNote).front().FileName, QString("gone.txt"));
        // The file outside the folder keeps its content.
        QCOMPARE(ReadFile(FStore->Path("quorvel-outside.txt")), QByteArray("keep"));
    }

    // A record that names no stored copy (a file beside the program, anywhere on the machine,
    // deeper in the folder, a link) opens, previews and exports nothing, and its deletion
    // removes only the record.
    void hostileRecordsReachNoFile_data() { hostile::AddRows(); }
    void hostileRecordsReachNoFile()
    {
        QFETCH(QString, path);
        // Planted files around the store's folder, with Resolve giving what this data row's record
        // stores. VerifyUntouched at the end checks that none of them changed.
        const hostile::TFiles files(FStore->Dir.path());
        const QString stored = files.Resolve(path);
        AppDB->AddAttachment(FNote, "exhibit.txt", "text/plain", stored, 11);
        TPaneInBar f;
        f.Pane->LoadForNote(FNote);
        // Export and open each report "File not found" for the record's full path.
        ExpectMessages(2);
        f.RowButton(0, "Export")->click();
        f.Pane->OpenClick(0);
        const QString missing = "Quorvel|File not found: " + FullPath(stored);
        QCOMPARE(dlgseam::Shown(), (QStringList{missing, missing}));
        QVERIFY(!f.Pane->ViewerOuter()->isVisibleTo(f.Pane));
        dlgseam::PushAnswer(Yes());
        f.RowButton(0, "\u2715")->click();
        QVERIFY(AppDB->GetAttachments(FNote).empty());
        files.VerifyUntouched();
    }

    // Export suggests the name's last part only, in the folder the dialog shows.
    void exportSuggestsLastPartOfName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suggested");
        // Leading dots and folder parts are dropped. When nothing but blanks or dots is left, the
        // suggestion falls back to "attachment".
        QTest::newRow("climbing out") << "../../../../tmp/exported-here.txt"
                                      << "exported-here.txt";
        QTest::newRow("absolute") << "/tmp/x.txt"
                                  << "x.txt";
        QTest::newRow("leading dots") << "..hidden.txt"
                                      << "hidden.txt";
        QTest::newRow("nothing left") << "../.."
                                      << "attachment";
        QTest::newRow("folder only") << "dir/"
                                     << "attachment";
        QTest::newRow("only blanks") << "dir/  "
                                     << "attachment";
        QTest::newRow("plain") << "minutes.2024.html"
                               << "minutes.2024.html";
    }
    void exportSuggestsLastPartOfName()
    {
        QFETCH(QString, name);
        QFETCH(QString, suggested);
        // One real stored copy serves every row; only the record's name differs.
        QDir().mkpath(AttachDir());
        WriteFile(FullPath("attachments/0c1.txt"), "exhibit");
        AppDB->AddAttachment(FNote, name, "text/plain", "attachments/0c1.txt", 7);
        const QString out = FStore->Path("out");
        QVERIFY(QDir().mkpath(out));
        TPaneInBar f;
        f.Pane->LoadForNote(FNote);
        QString shown;
        // Moves the dialog to out and accepts it with the suggested name unchanged.
        dlgseam::PushAnswer([&](QDialog& ADialog) {
            auto& dialog = static_cast<QFileDialog&>(ADialog);
            dialog.setDirectory(out);
            shown = dialog.findChild<QLineEdit*>("fileNameEdit")->text();
            ADialog.accept(); // Enter on what the dialog shows
        });
        f.RowButton(0, "Export")->click();
        QCOMPARE(shown, suggested);
        // Exactly one file is written, under the suggested name.
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{suggested});
        QCOMPARE(ReadFile(out + "/" + suggested), QByteArray("exhibit"));
    }

    // With a loose umask an attached copy is the user's alone.
    void attachedCopyIsPrivate()
    {
        // With umask 0, files and folders would be created open to everyone. The copy must still
        // be 0600 and the folder 0700. The guard restores the previous umask.
        const mode_t previous = ::umask(0);
        auto restore = qScopeGuard([previous] { ::umask(previous); });
        const QString source = FStore->Path("brief.txt");
        WriteFile(source, "brief");
        TPaneInBar f;
        f.Pane->LoadForNote(FNote);
        dlgseam::PushAnswer(dlgseam::ChooseFile(source));
        f.Pane->AttachButton()->click();
        struct stat st = {};
        const QString copy = FullPath(AppDB->GetAttachments(FNote).at(0).FilePath);
        QCOMPARE(::stat(QFile::encodeName(copy).constData(), &st), 0);
        // The 07777 mask keeps the permission bits along with the setuid, setgid and sticky bits.
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QCOMPARE(::stat(QFile::encodeName(AttachDir()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0700);
    }

    void exportAndDelete()
    {
        QDir().mkpath(AttachDir());
        const QString rel = "attachments/0b7e.txt";
        WriteFile(FullPath(rel), "case notes");
        AppDB->AddAttachment(FNote, "notes.txt", "text/plain", rel, 10);
        TPaneInBar f;
        f.Pane->LoadForNote(FNote);
        const QString target = FStore->Path("exported.txt");
        // The target already holds longer content. Afterwards it must hold exactly "case notes",
        // with no old tail left.
        WriteFile(target, "older content that is longer");
        dlgseam::PushAnswer(dlgseam::ChooseFile(target));
        f.RowButton(0, "Export")->click();
        QCOMPARE(ReadFile(target), QByteArray("case notes"));
        // The only dialog shown is the save dialog.
        QCOMPARE(dlgseam::Shown().size(), 1); // no message on success

        // A cancelled question keeps everything; a confirmed one removes copy and record.
        dlgseam::PushAnswer(No());
        f.RowButton(0, "\u2715")->click();
        QVERIFY(QFile::exists(FullPath(rel)));
        dlgseam::PushAnswer(Yes());
        f.RowButton(0, "\u2715")->click();
        QVERIFY(!QFile::exists(FullPath(rel)));
        QVERIFY(AppDB->GetAttachments(FNote).empty());
        // The count drops to 0, and the header still shows the collapsed arrow.
        QCOMPARE(f.Pane->ToggleButton()->text(), QString("\u25B6 Attachments (0)"));
    }

    // Any name the file system allows is attached, and exported through the save dialog as
    // it stands under exactly that name; the stored copy keeps only a real extension.
    void namesKeptWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("storedExtension");
        // A backslash after the last dot leaves no real extension. One before the last dot keeps
        // ".pdf", lowercased.
        QTest::newRow("quotes") << "a \"quoted\" name.txt"
                                << ".txt";
        QTest::newRow("backslash after the last dot") << "report.\\..\\x"
                                                      << "";
        QTest::newRow("backslash before the last dot") << "q3\\draft.PDF"
                                                       << ".pdf";
        QTest::newRow("plain") << "minutes.2024.html"
                               << ".html";
    }
    void namesKeptWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, storedExtension);
        QVERIFY(QDir().mkpath(FStore->Path("in")));
        QVERIFY(QDir().mkpath(FStore->Path("out")));
        const QString source = FStore->Path("in/" + name);
        WriteFile(source, "body of " + name.toUtf8());
        TPaneInBar f;
        f.Pane->LoadForNote(FNote);
        dlgseam::PushAnswer(dlgseam::ChooseFile(source));
        f.Pane->AttachButton()->click();
        const TNoteAttachmentArray list = AppDB->GetAttachments(FNote);
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(list[0].FileName, name);
        // Skipping "attachments/" and the 36 GUID characters leaves just the stored extension.
        QCOMPARE(list[0].FilePath.mid(QString("attachments/").size() + 36), storedExtension);
        QCOMPARE(ReadFile(FullPath(list[0].FilePath)), "body of " + name.toUtf8());

        // The dialog's own acceptance, as a user pressing Save on the suggested name.
        const QString out = FStore->Path("out");
        QString suggested;
        // Reads the suggested name, moves the dialog to out, puts the name back in the edit and
        // accepts, as pressing Save would.
        dlgseam::PushAnswer([&](QDialog& ADialog) {
            auto& dialog = static_cast<QFileDialog&>(ADialog);
            auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
            suggested = edit->text();
            dialog.setDirectory(out);
            edit->setText(suggested);
            ADialog.accept();
        });
        f.RowButton(0, "Export")->click();
        QCOMPARE(suggested, name);
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{name});
        QCOMPARE(ReadFile(out + "/" + name), "body of " + name.toUtf8());
    }

    // Growing the bar by 11 pixels makes the pane 94 - 53 = 41 high, 11 over the 30-pixel header,
    // and it expands. At 10 pixels over (pane 40) it collapses and hides the list and the viewer.
    // NotifyHeightChanged makes the pane judge its new height.
    void heightFromTheEditorsGrip()
    {
        TPaneInBar f;
        f.Pane->LoadForNote(FNote);
        auto* owner = f.Owner.get();
        owner->SetExtent(f.Bar, 83 + 11);
        f.Pane->NotifyHeightChanged();
        QVERIFY(f.Pane->Expanded());
        QVERIFY(f.Pane->ListScroll()->isVisible());
        QCOMPARE(f.Pane->ToggleButton()->text(), QString("\u25BC Attachments (0)"));
        owner->SetExtent(f.Bar, 83 + 10);
        f.Pane->NotifyHeightChanged();
        QVERIFY(!f.Pane->Expanded());
        QVERIFY(!f.Pane->ListScroll()->isVisible());
        QVERIFY(!f.Pane->ViewerOuter()->isVisible());
    }
};

QTEST_MAIN(TestAttachmentPane)
#include "test_attachmentpane.moc"
