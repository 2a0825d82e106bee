/*
 * Runs a full-text search over notes and returns at most 200 hits, each with its notebook, a
 * highlighted snippet and its tags. The FTS5 table notes_fts is tried first. When more than 200
 * notes match, a two-step plan picks the ids before any snippet is made. Any SQLite error on that
 * path switches to a LIKE search over title, body and summary, and there the summary is returned
 * as the snippet.
 */
#include "database.h"

TSearchResultArray TDatabase::SearchNotes(const QString& ATerm, TNoteSort ASort, TNoteSortDir ADir)
{
    TSearchResultArray result;
    if (TrimControls(ATerm).isEmpty())
        return result; // the term itself is used as passed

    QString sortCol, sortIndex;
    switch (ASort) {
    case nsByTitle:
        sortCol = QStringLiteral("n.title");
        sortIndex = QStringLiteral("notes_title_keys");
        break;
    case nsByCreated:
        sortCol = QStringLiteral("n.created_at");
        sortIndex = QStringLiteral("notes_created_keys");
        break;
    // Any other value, nsByModified among them, sorts by the time of the last change.
    default:
        sortCol = QStringLiteral("n.updated_at");
        sortIndex = QStringLiteral("notes_updated_keys");
        break;
    }
    // Example: nsByCreated with nsdAsc gives " ORDER BY n.created_at ASC LIMIT 200", and every
    // query below ends with it.
    const QString order = QStringLiteral(" ORDER BY ") + sortCol + u' ' +
                          (ADir == nsdAsc ? QStringLiteral("ASC") : QStringLiteral("DESC")) +
                          QStringLiteral(" LIMIT 200");

    const QString ftsSelect = QStringLiteral(
        "SELECT n.id, n.title, n.notebook_id, nb.name as nb_name,   snippet(notes_fts, 2, '<b>', "
        "'</b>', '...', 20) as snip FROM notes_fts JOIN notes n ON n.id = notes_fts.rowid JOIN "
        "notebooks nb ON nb.id = n.notebook_id WHERE notes_fts MATCH :term");
    auto q = NewQ();
    try {
        // The snippet of every match would be computed before the ORDER BY picks 200 of them,
        // which costs seconds on a large library. With more matches than that, first take the
        // ids of the 200 that come first in the chosen order by walking the sort key's index,
        // then compute the snippets of those alone.
        q->SetSQL(QStringLiteral("SELECT COUNT(*) FROM (SELECT rowid FROM notes_fts WHERE "
                                 "notes_fts MATCH :term LIMIT 201)"));
        q->BindText("term", ATerm);
        q->Open();
        // The inner LIMIT 201 stops the count once one match more than the list can hold has been
        // found. So 5000 matches count as 201 and take the two-step path, while 150 count as 150
        // and take the single query.
        const bool many = q->AsInt64(0) > 200;
        q->Close();
        if (!many) {
            q->SetSQL(ftsSelect + order);
        } else {
            QStringList ids;
            // The notebooks condition drops the same notes the join with notebooks would drop, so
            // these 200 ids are the ones the single query would have kept.
            q->SetSQL(QStringLiteral("SELECT n.id FROM notes n") + IndexedBy(sortIndex) +
                      QStringLiteral("WHERE n.id IN (SELECT rowid FROM notes_fts WHERE "
                                     "notes_fts MATCH :term) AND n.notebook_id IN (SELECT id "
                                     "FROM notebooks)") +
                      order);
            q->BindText("term", ATerm);
            q->Open();
            while (!q->Eof()) {
                ids << QString::number(q->AsInt64(0));
                q->Next();
            }
            q->Close();
            // The ids are integers read from the table, joined as a plain list such as "7,12,40".
            // The order is applied again because an IN list carries none.
            q->SetSQL(ftsSelect + QStringLiteral(" AND notes_fts.rowid IN (") + ids.join(u',') +
                      u')' + order);
        }
        // SetSQL dropped every binding, so the term is bound again for whichever query was set
        // last.
        q->BindText("term", ATerm);
        q->Open();
    } catch (const ESQLiteError&) {
        // Any SQLite error from the count, id or snippet query lands here. Close finalizes a
        // statement the failed call may have left prepared.
        q->Close();
        q->SetSQL(QStringLiteral("SELECT n.id, n.title, n.notebook_id, nb.name as nb_name, "
                                 "n.summary as snip FROM notes n JOIN notebooks nb ON "
                                 "nb.id=n.notebook_id WHERE n.title LIKE :term OR n.body_text LIKE "
                                 ":term OR n.summary LIKE :term") +
                  order);
        // Wrapped in % on both sides, the term matches as a substring anywhere, and a % or _
        // inside the term also acts as a wildcard.
        q->BindText("term", u'%' + ATerm + u'%');
        q->Open();
    }
    while (!q->Eof()) {
        TSearchResult r;
        r.NoteId = q->AsInt64("id");
        r.NoteTitle = q->AsText("title");
        r.NotebookId = q->AsInt64("notebook_id");
        r.NotebookName = q->AsText("nb_name");
        r.Snippet = q->AsText("snip");
        // One extra query runs for each hit, at most 200 of them. A note without tags gets an
        // empty Tags text.
        auto tq = NewQ();
        tq->SetSQL(QStringLiteral("SELECT t.name FROM note_tags t JOIN note_note_tags nt ON "
                                  "nt.tag_id=t.id WHERE nt.note_id=:nid ORDER BY t.name"));
        tq->BindInt("nid", r.NoteId);
        tq->Open();
        QStringList names;
        while (!tq->Eof()) {
            names << tq->AsText("name");
            tq->Next();
        }
        r.Tags = names.join(QStringLiteral(", "));
        result.push_back(std::move(r));
        q->Next();
    }
    return result;
}
