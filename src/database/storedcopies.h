// The attachment folder beside the executable and the copies kept in it: how a new copy is
// named, and the one rule for which file a record's stored path may reach.
#pragma once

#include "models.h"

#include <QString>

// The program folder followed by "/attachments".
QString AttachmentFolder();
// A new relative path "attachments/<guid><.ext>" for a stored copy of a file named AFileName:
// the GUID in lower case, the original's extension (with its dot) lower-cased.
QString NewAttachmentPath(const QString& AFileName);
// The full path of the copy a record's stored path names, or "" when it names none that may be
// used. Only a regular file directly in the attachment folder counts ("attachments/<name>",
// with either separator): no further folder, no "." or "..", not a symbolic link, and resolving
// inside that folder. Every reader, copier and deleter of stored copies asks this first.
QString StoredCopyPath(const QString& AFilePath);
// Makes the attachment folder when it is missing, readable and writable by the user only (an
// existing folder keeps its mode); false when it cannot be made.
bool EnsureAttachmentFolder();
// Deletes the stored copies that the records' paths name (by the rule above); a path naming
// none, a missing copy and a failed deletion are passed over.
void RemoveStoredCopies(const TStringArray& AFilePaths);
