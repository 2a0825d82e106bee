#include "database.h"

#include "clock.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TDatabase* AppDB = nullptr;

QString TrimControls(const QString& AText)
{
    qsizetype b = 0, e = AText.size();
    while (b < e && AText.at(b).unicode() <= 32)
        ++b;
    while (e > b && AText.at(e - 1).unicode() <= 32)
        --e;
    return AText.mid(b, e - b);
}

namespace {

// A new database file is made readable and writable by the user only, whatever the umask;
// SQLite gives its journal the same mode. An existing file keeps its own. True when the file
// was made here.
bool CreatePrivateFile(const QString& APath)
{
    const QByteArray name = QFile::encodeName(APath);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false; // it exists, or cannot be made: SQLite opens or reports it
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

} // namespace

TDatabase::TDatabase(const QString& APath)
{
    const bool created = CreatePrivateFile(APath);
    try {
        FConn = std::make_unique<TSQLConnection>(APath);
        FTrans = std::make_unique<TSQLTransaction>();
        FTrans->SetConnection(FConn.get());
        FConn->SetTransaction(FTrans.get());
        FConn->Open();
        // Running the pragma first opens the transaction, so SQLite ignores it: foreign-key
        // enforcement stays off on this connection, which the deletes and migrations rely on.
        FConn->ExecuteDirect(QStringLiteral("PRAGMA foreign_keys=ON"));
        if (FTrans->Active())
            FTrans->Commit();
        FTrans->StartTransaction();
        TrustOwnTriggers();
        CreateSchema();
        TrustOwnTriggers();
        const int32_t version = RunMigrations();
        TrustOwnTriggers();
        CreateIndexes(version);
        Commit();
    } catch (...) {
        Close();
        // A file made for an open that failed before writing to it goes again.
        if (created && QFileInfo(APath).size() == 0)
            QFile::remove(APath);
        throw;
    }
}

TDatabase::~TDatabase()
{
    Close();
}

void TDatabase::Close()
{
    if (FTrans && FTrans->Active()) {
        try {
            FTrans->Commit();
        } catch (const ESQLiteError&) {
            // Whatever could not be committed is discarded with the connection.
        }
    }
    if (FConn)
        FConn->Close();
    FTrans.reset();
    FConn.reset();
}

std::unique_ptr<TSQLQuery> TDatabase::NewQ()
{
    return std::make_unique<TSQLQuery>(FConn.get(), FTrans.get());
}

void TDatabase::Commit()
{
    FTrans->CommitRetaining();
}

void TDatabase::RunSQL(const QString& ASQL)
{
    auto q = NewQ();
    q->SetSQL(ASQL);
    q->ExecSQL();
    Commit();
}

int64_t TDatabase::NowTS()
{
    // Local wall-clock time taken as if it were UTC, whole seconds.
    const QDateTime now = ClockNow();
    const QTime t = now.time();
    return QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC)
        .toSecsSinceEpoch();
}

namespace {

bool IsBlockTag(QStringView AName)
{
    static const char* const blocks[] = {"p",     "div", "br", "li", "ul", "ol",         "h1",
                                         "h2",    "h3",  "h4", "h5", "h6", "blockquote", "pre",
                                         "table", "tr",  "td", "th", "hr"};
    for (const char* b : blocks)
        if (AName.compare(QLatin1String(b), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString TDatabase::StripHTML(const QString& AHTML)
{
    // Markup is dropped; a tag that starts or ends a block or a line leaves one blank, so the
    // words on both sides of it stay apart. Inline tags join their text without a blank.
    QString result;
    result.reserve(AHTML.size());
    bool inTag = false;
    qsizetype tagStart = 0;
    const qsizetype n = AHTML.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = AHTML.at(i);
        if (c == u'<') {
            inTag = true;
            tagStart = i + 1;
        } else if (c == u'>') {
            if (inTag) {
                qsizetype s = tagStart;
                if (s < i && AHTML.at(s) == u'/')
                    ++s;
                qsizetype e = s;
                while (e < i && AHTML.at(e).isLetterOrNumber() && AHTML.at(e).unicode() < 128)
                    ++e;
                if (e > s && IsBlockTag(QStringView(AHTML).mid(s, e - s)) && !result.isEmpty() &&
                    !result.endsWith(u' '))
                    result.append(u' ');
            }
            inTag = false;
        } else if (!inTag) {
            result.append(c);
        }
    }
    return result;
}
