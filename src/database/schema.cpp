#include "database.h"

#include <QStringList>
#include <QtGlobal>
#include <iterator>

#include "schema_sql.inc"

namespace {

// The full-text table and its triggers: without FTS5 in the library the first statement fails,
// and the rest of the group is skipped; the program then searches by substring.
constexpr int kFtsFirstInBase = 7;
constexpr int kFtsFirstInStep5 = 29;

} // namespace

void TDatabase::CreateSchema()
{
    for (int i = 0; i < kFtsFirstInBase; ++i)
        RunSQL(QString::fromUtf8(kBaseSchema[i]));
    auto q = NewQ();
    q->SetSQL(QStringLiteral(
        "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='notes_fts'"));
    q->Open();
    const bool hadIndex = q->AsInt64(0) > 0;
    q.reset();
    try {
        for (int i = kFtsFirstInBase; i < int(std::size(kBaseSchema)); ++i)
            RunSQL(QString::fromUtf8(kBaseSchema[i]));
        // A file written without full-text search may already hold notes: the new index
        // starts with all of them.
        if (!hadIndex)
            RunSQL(QStringLiteral("INSERT INTO notes_fts(notes_fts) VALUES('rebuild')"));
    } catch (const ESQLiteError&) {
    }
}

int32_t TDatabase::RunMigrations()
{
    const int32_t v = GetSettingInt(settingkeys::SchemaVersion);
    if (v < 1)
        SetSettingInt(settingkeys::SchemaVersion, 1);
    if (v < 2) {
        if (ColumnExists(QStringLiteral("attachments"), QStringLiteral("data")))
            for (const char* s : kAttachmentsV2)
                RunSQL(QString::fromUtf8(s));
        SetSettingInt(settingkeys::SchemaVersion, 2);
    }
    if (v < 3) {
        RunSQL(QString::fromUtf8(kAnnotations));
        SetSettingInt(settingkeys::SchemaVersion, 3);
    }
    if (v < 4) {
        RunSQL(QStringLiteral("DROP TABLE IF EXISTS embedded_tags"));
        SetSettingInt(settingkeys::SchemaVersion, 4);
    }
    if (v < 5) {
        for (int i = 0; i < kFtsFirstInStep5; ++i)
            RunSQL(QString::fromUtf8(kStep5[i]));
        try {
            for (int i = kFtsFirstInStep5; i < int(std::size(kStep5)); ++i)
                RunSQL(QString::fromUtf8(kStep5[i]));
        } catch (const ESQLiteError&) {
        }
        SetSettingInt(settingkeys::SchemaVersion, 5);
    }
    return v;
}

namespace {

// The store's own indexes, as created; SQLite keeps each one's text without "IF NOT EXISTS".
const char* const kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS notes_notebook_keys ON notes(notebook_id, updated_at, created_at)",
    "CREATE INDEX IF NOT EXISTS notes_notebook_list ON notes(notebook_id, updated_at, created_at, "
    "title, summary, sort_order)",
    "CREATE INDEX IF NOT EXISTS notes_list_columns ON notes(id, notebook_id, title, summary, "
    "created_at, updated_at, sort_order)",
    "CREATE INDEX IF NOT EXISTS notes_updated_keys ON notes(updated_at, notebook_id)",
    "CREATE INDEX IF NOT EXISTS notes_created_keys ON notes(created_at, notebook_id)",
    "CREATE INDEX IF NOT EXISTS notes_title_keys ON notes(title, notebook_id)",
    "CREATE INDEX IF NOT EXISTS note_note_tags_tag ON note_note_tags(tag_id, note_id)"};

} // namespace

void TDatabase::CreateIndexes(int32_t AVersion)
{
    // Indexes for the note lists, the tag counts and the ordered search. They are made after
    // the migrations, since rebuilding a table drops its indexes, and cost one look on every
    // later open. The two list indexes hold every column a note list shows: the dates and the
    // sort order stand after the body in a row, so reading them from the table walks each
    // body's overflow pages.
    // They only speed things up, so they never keep a file from opening: a write-protected file
    // and a file of a newer version (which this program must not change) get none, and a
    // failure is logged once and leaves the file open without that index.
    if (AVersion <= kCurrentSchemaVersion && !FConn->ReadOnly()) {
        QStringList failures;
        for (const char* s : kIndexes) {
            try {
                RunSQL(QString::fromUtf8(s));
            } catch (const ESQLiteError& e) {
                failures << e.Message();
            }
        }
        failures.removeDuplicates();
        if (!failures.isEmpty())
            qWarning("The store works without %d of its list indexes: %s", int(failures.size()),
                     qPrintable(failures.join(QStringLiteral("; "))));
    }
    // A statement names an index only where the file holds it as this program makes it: a file
    // that could not be given the index, or holds another of that name, is read without it.
    FOwnIndexes.clear();
    auto q = NewQ();
    for (const char* s : kIndexes) {
        QString made = QString::fromUtf8(s);
        made.remove(QStringLiteral("IF NOT EXISTS "));
        const QString name = made.section(u' ', 2, 2);
        q->SetSQL(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND name=:name"));
        q->BindText("name", name);
        q->Open();
        if (!q->Eof() && q->AsText(0) == made)
            FOwnIndexes.insert(name);
        q->Close();
    }
}

QString TDatabase::IndexedBy(const QString& AIndex) const
{
    return FOwnIndexes.contains(AIndex) ? QStringLiteral(" INDEXED BY ") + AIndex + u' '
                                        : QStringLiteral(" ");
}

void TDatabase::TrustOwnTriggers()
{
    QSet<QString> own;
    for (const char* s : kBaseSchema) {
        QString made = QString::fromUtf8(s);
        if (made.startsWith(QLatin1String("CREATE TRIGGER ")))
            own.insert(made.remove(QStringLiteral("IF NOT EXISTS ")));
    }
    QSet<QByteArray> trusted;
    auto q = NewQ();
    q->SetSQL(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='trigger'"));
    q->Open();
    while (!q->Eof()) {
        if (own.contains(q->AsText("sql")))
            trusted.insert(q->AsText("name").toUtf8());
        q->Next();
    }
    FConn->TrustTriggers(trusted);
}

bool TDatabase::ColumnExists(const QString& ATable, const QString& AColumn)
{
    auto q = NewQ();
    q->SetSQL(QStringLiteral("PRAGMA table_info(") + ATable + QStringLiteral(")"));
    q->Open();
    const QByteArray wanted = AColumn.toUtf8().toLower();
    while (!q->Eof()) {
        if (q->AsText("name").toUtf8().toLower() == wanted)
            return true;
        q->Next();
    }
    return false;
}
