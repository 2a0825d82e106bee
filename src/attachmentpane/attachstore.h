// The attachment file store: copies of attached files in the folder "attachments" beside the
// executable, each under a new GUID name that keeps the original's extension in lower case.
#pragma once

#include <QString>

// The program folder followed by "/attachments".
QString AttachDir();
// A new relative path "attachments/<guid><.ext>" for a file of the name AFileName.
QString UniqueRelPath(const QString& AFileName);
// The full path a relative path names; whether a record may use it is StoredCopyPath's
// answer (the store's rule).
QString FullPath(const QString& ARelPath);
// The preview's address of a full path: a percent-encoded file address.
QString FileUrl(const QString& AFullPath);
// The MIME type by the extension of the name, compared in lower case.
QString MimeTypeForFile(const QString& AFileName);
// The name an export suggests for an attachment named AFileName: its last part only (no
// folder, no leading dots), or "attachment" when nothing but blanks is left.
QString ExportFileName(const QString& AFileName);
// True for PDF, HTML, plain text and every image type.
bool CanPreview(const QString& AMimeType);
