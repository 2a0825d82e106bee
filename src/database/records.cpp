/*
 * Keeps a note's attachment, link and annotation rows. Lists come ordered by created_at with
 * NoteId filled in from the argument, each add stamps created_at and returns the new row id, and
 * every write commits at once. ReadFilePaths serves both path lookups by pasting a condition into
 * one statement. SyncAnnotations removes the annotations whose span ids are not in a kept list.
 */
#include "database.h"

// NoteId is taken from the argument, not from the row; rows sharing a created_at come in whatever
// order SQLite returns them.
TNoteAttachmentArray TDatabase::GetAttachments(int64_t ANoteId)
{
    TNoteAttachmentArray result;
    auto q = NewQ();
    q->SetSQL(QStringLiteral("SELECT id, filename, mime_type, file_size, file_path, created_at "
                             "FROM attachments WHERE note_id=:nid ORDER BY created_at"));
    q->BindInt("nid", ANoteId);
    q->Open();
    while (!q->Eof()) {
        TNoteAttachment a;
        a.Id = q->AsInt64("id");
        a.NoteId = ANoteId;
        a.FileName = q->AsText("filename");
        a.MimeType = q->AsText("mime_type");
        a.FileSize = q->AsInt64("file_size");
        a.FilePath = q->AsText("file_path");
        a.CreatedAt = q->AsInt64("created_at");
        result.push_back(std::move(a));
        q->Next();
    }
    return result;
}

// AFilePath is stored as given; DuplicateNote passes a path relative to the program folder.
// created_at is always the current time.
int64_t TDatabase::AddAttachment(int64_t ANoteId, const QString& AFileName,
                                 const QString& AMimeType, const QString& AFilePath,
                                 int64_t AFileSize)
{
    auto q = NewQ();
    q->SetSQL(QStringLiteral("INSERT INTO attachments (note_id, filename, mime_type, file_size, "
                             "file_path, created_at) VALUES (:nid, :fn, :mt, :sz, :fp, :ts)"));
    q->BindInt("nid", ANoteId);
    q->BindText("fn", AFileName);
    q->BindText("mt", AMimeType);
    q->BindInt("sz", AFileSize);
    q->BindText("fp", AFilePath);
    q->BindInt("ts", NowTS());
    q->ExecSQL();
    Commit();
    return FConn->LastInsertRowId();
}

// AWhere goes into the statement text and must hold the one parameter named by AParam. Records
// with an empty file_path are left out, so the result lists only records that name a file.
TStringArray TDatabase::ReadFilePaths(const QString& AWhere, const char* AParam, int64_t AValue)
{
    TStringArray result;
    auto q = NewQ();
    q->SetSQL(QStringLiteral("SELECT file_path FROM attachments WHERE ") + AWhere +
              QStringLiteral(" AND file_path <> ''"));
    q->BindInt(AParam, AValue);
    q->Open();
    while (!q->Eof()) {
        result.push_back(q->AsText("file_path"));
        q->Next();
    }
    return result;
}

TStringArray TDatabase::GetAttachmentFilePaths(int64_t ANoteId)
{
    return ReadFilePaths(QStringLiteral("note_id=:nid"), "nid", ANoteId);
}

// Gives the paths for every note in the notebook, through a subquery on notes.notebook_id.
TStringArray TDatabase::GetNotebookAttachmentFilePaths(int64_t ANotebookId)
{
    return ReadFilePaths(
        QStringLiteral("note_id IN (SELECT id FROM notes WHERE notebook_id=:nbid)"), "nbid",
        ANotebookId);
}

// Only the row is deleted; any file at its file_path stays on disk.
void TDatabase::DeleteAttachment(int64_t AId)
{
    auto q = NewQ();
    q->SetSQL(QStringLiteral("DELETE FROM attachments WHERE id=:id"));
    q->BindInt("id", AId);
    q->ExecSQL();
    Commit();
}

// Gives links in creation order; an unknown note gives an empty array.
TNoteLinkArray TDatabase::GetLinks(int64_t ANoteId)
{
    TNoteLinkArray result;
    auto q = NewQ();
    q->SetSQL(QStringLiteral("SELECT id, url, link_label, created_at FROM note_links WHERE "
                             "note_id=:nid ORDER BY created_at"));
    q->BindInt("nid", ANoteId);
    q->Open();
    while (!q->Eof()) {
        TNoteLink l;
        l.Id = q->AsInt64("id");
        l.NoteId = ANoteId;
        l.Url = q->AsText("url");
        l.LinkLabel = q->AsText("link_label");
        l.CreatedAt = q->AsInt64("created_at");
        result.push_back(std::move(l));
        q->Next();
    }
    return result;
}

// created_at is the current time, which sets the order GetLinks returns.
int64_t TDatabase::AddLink(int64_t ANoteId, const QString& AUrl, const QString& ALabel)
{
    auto q = NewQ();
    q->SetSQL(QStringLiteral("INSERT INTO note_links (note_id, url, link_label, created_at) "
                             "VALUES (:nid,:url,:lbl,:ts)"));
    q->BindInt("nid", ANoteId);
    q->BindText("url", AUrl);
    q->BindText("lbl", ALabel);
    q->BindInt("ts", NowTS());
    q->ExecSQL();
    Commit();
    return FConn->LastInsertRowId();
}

void TDatabase::DeleteLink(int64_t AId)
{
    auto q = NewQ();
    q->SetSQL(QStringLiteral("DELETE FROM note_links WHERE id=:id"));
    q->BindInt("id", AId);
    q->ExecSQL();
    Commit();
}

TAnnotationArray TDatabase::GetAnnotationsByNote(int64_t ANoteId)
{
    TAnnotationArray result;
    auto q = NewQ();
    q->SetSQL(QStringLiteral("SELECT id, span_id, snippet, body, created_at FROM annotations "
                             "WHERE note_id=:nid ORDER BY created_at"));
    q->BindInt("nid", ANoteId);
    q->Open();
    while (!q->Eof()) {
        TAnnotation a;
        a.Id = q->AsInt64("id");
        a.NoteId = ANoteId;
        a.SpanId = q->AsText("span_id");
        a.Snippet = q->AsText("snippet");
        a.Body = q->AsText("body");
        a.CreatedAt = q->AsInt64("created_at");
        result.push_back(std::move(a));
        q->Next();
    }
    return result;
}

// An ACreatedAt of 0 means now; any other value is stored as given, so an annotation can keep an
// earlier time.
int64_t TDatabase::CreateAnnotation(int64_t ANoteId, const QString& ASpanId,
                                    const QString& ASnippet, const QString& ABody,
                                    int64_t ACreatedAt)
{
    auto q = NewQ();
    q->SetSQL(QStringLiteral("INSERT INTO annotations (note_id, span_id, snippet, body, "
                             "created_at) VALUES (:nid, :sid, :snip, :body, :ts)"));
    q->BindInt("nid", ANoteId);
    q->BindText("sid", ASpanId);
    q->BindText("snip", ASnippet);
    q->BindText("body", ABody);
    q->BindInt("ts", ACreatedAt != 0 ? ACreatedAt : NowTS());
    q->ExecSQL();
    Commit();
    return FConn->LastInsertRowId();
}

// Only the body changes; span_id, snippet and created_at stay as they were.
void TDatabase::UpdateAnnotation(int64_t AId, const QString& ABody)
{
    auto q = NewQ();
    q->SetSQL(QStringLiteral("UPDATE annotations SET body=:body WHERE id=:id"));
    q->BindText("body", ABody);
    q->BindInt("id", AId);
    q->ExecSQL();
    Commit();
}

void TDatabase::DeleteAnnotation(int64_t AId)
{
    auto q = NewQ();
    q->SetSQL(QStringLiteral("DELETE FROM annotations WHERE id=:id"));
    q->BindInt("id", AId);
    q->ExecSQL();
    Commit();
}

// Returns how many annotations were removed. Example: kept ids s1 and o'k give the tail " AND
// span_id NOT IN ('s1','o''k')". An empty list adds no tail, so every annotation of the note is
// removed.
int32_t TDatabase::SyncAnnotations(int64_t ANoteId, const TStringArray& AKeepSpanIds)
{
    // The span ids go into the SQL text as quoted literals; only the note id is bound.
    QString tail;
    if (!AKeepSpanIds.empty()) {
        QStringList literals;
        for (const QString& id : AKeepSpanIds)
            literals << u'\'' + QString(id).replace(u'\'', QStringLiteral("''")) + u'\'';
        tail = QStringLiteral(" AND span_id NOT IN (") + literals.join(u',') + u')';
    }
    int32_t count = 0;
    {
        auto q = NewQ();
        q->SetSQL(QStringLiteral("SELECT COUNT(*) FROM annotations WHERE note_id=:nid") + tail);
        q->BindInt("nid", ANoteId);
        q->Open();
        // The count comes from column 0 of the single result row.
        count = q->AsInt32(0);
    }
    // The delete and its commit run only when something matches; a count of 0 writes nothing.
    if (count > 0) {
        auto q = NewQ();
        q->SetSQL(QStringLiteral("DELETE FROM annotations WHERE note_id=:nid") + tail);
        q->BindInt("nid", ANoteId);
        q->ExecSQL();
        Commit();
    }
    return count;
}
