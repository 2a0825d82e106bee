/*
 * Keeps file copies in an "attachments" folder under the program folder and maps stored relative
 * paths to them. NewAttachmentPath names a new copy with a random lower-case GUID plus the
 * original's lower-cased extension. StoredCopyPath checks a stored path before returning its full
 * path, and RemoveStoredCopies deletes only what that check lets through.
 */
#include "storedcopies.h"

#include "filename.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

QString AttachmentFolder()
{
    return ProgramFolder() + QStringLiteral("/attachments");
}

QString NewAttachmentPath(const QString& AFileName)
{
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    return QStringLiteral("attachments/") + guid + FileNameExtension(AFileName).toLower();
}

QString StoredCopyPath(const QString& AFilePath)
{
    QString rel = AFilePath;
    // Backslashes become slashes first, so "attachments\a.pdf" passes the same checks as
    // "attachments/a.pdf".
    rel.replace(u'\\', u'/');
    const qsizetype slash = rel.indexOf(u'/');
    if (slash < 0 || rel.left(slash) != QLatin1String("attachments"))
        return QString();
    const QString name = rel.mid(slash + 1);
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") ||
        name == QLatin1String("..") || name.contains(QChar(0)))
        return QString();
    const QString folder = AttachmentFolder();
    const QString full = folder + u'/' + name;
    const QFileInfo info(full);
    if (info.isSymLink() || !info.isFile())
        return QString();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    const QString real = info.canonicalFilePath();
    // The canonical paths resolve any links in the folder or the file, and the resolved file's
    // parent must equal the resolved folder; an empty canonical path, meaning nothing is there,
    // fails the check.
    if (realFolder.isEmpty() || real.isEmpty() || QFileInfo(real).path() != realFolder)
        return QString();
    return full;
}

bool EnsureAttachmentFolder()
{
    const QString folder = AttachmentFolder();
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

void RemoveStoredCopies(const TStringArray& AFilePaths)
{
    for (const QString& path : AFilePaths) {
        const QString full = StoredCopyPath(path);
        if (!full.isEmpty())
            QFile::remove(full);
    }
}
