// Attachment records a handed-over database may hold that name no stored copy: files beside
// the program (its own database among them), files anywhere on the machine, a further folder
// and symbolic links inside the attachment folder. The fixture lays out the files they name in
// a program folder and outside it; every caller of the attachment store must leave them all
// alone and treat such a record as one without a stored file.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <utility>
#include <vector>

namespace hostile {

// The record paths, by name of the form; "{out}" stands for the outside folder without its
// leading "/".
inline std::vector<std::pair<const char*, const char*>> Forms()
{
    return {
        {"file beside the program", "VICTIM.txt"},
        {"file in a program folder", "res/VICTIM2.txt"},
        {"the open database", "quorvel.db"},
        {"climbing out of the program", "../../../../../../../../../../{out}/secret.txt"},
        {"climbing out of the folder", "attachments/../VICTIM.txt"},
        {"climbing out with backslashes", "attachments\\..\\VICTIM.txt"},
        {"absolute path", "/{out}/secret.txt"},
        {"further folder", "attachments/sub/deep.txt"},
        {"link leading out", "attachments/link-out"},
        {"link to a copy", "attachments/link-in"},
        {"the folder itself", "attachments/"},
        {"the folder as dot", "attachments/."},
        {"folder named with dot first", "./attachments/real.txt"},
    };
}

// Adds one test row per form (column "path", still holding "{out}").
inline void AddRows()
{
    QTest::addColumn<QString>("path");
    for (const auto& [name, path] : Forms())
        QTest::newRow(name) << QString::fromUtf8(path);
}

// The files the forms name, laid out in AProgram (which holds "quorvel.db") and in a folder of
// its own outside it.
class TFiles
{
public:
    explicit TFiles(const QString& AProgram) : FProgram(AProgram)
    {
        QVERIFY(FOutside.isValid());
        QVERIFY(QDir().mkpath(AProgram + QStringLiteral("/res")));
        QVERIFY(QDir().mkpath(AProgram + QStringLiteral("/attachments/sub")));
        Write(AProgram + QStringLiteral("/VICTIM.txt"), "victim beside the program");
        Write(AProgram + QStringLiteral("/res/VICTIM2.txt"), "victim in a folder");
        Write(AProgram + QStringLiteral("/attachments/sub/deep.txt"), "deeper down");
        Write(AProgram + QStringLiteral("/attachments/real.txt"), "a real copy");
        Write(FOutside.path() + QStringLiteral("/secret.txt"), "someone's secret");
        QVERIFY(QFile::link(FOutside.path() + QStringLiteral("/secret.txt"),
                            AProgram + QStringLiteral("/attachments/link-out")));
        QVERIFY(QFile::link(AProgram + QStringLiteral("/attachments/real.txt"),
                            AProgram + QStringLiteral("/attachments/link-in")));
        FWatched = {AProgram + QStringLiteral("/VICTIM.txt"),
                    AProgram + QStringLiteral("/res/VICTIM2.txt"),
                    AProgram + QStringLiteral("/quorvel.db"),
                    AProgram + QStringLiteral("/attachments/sub/deep.txt"),
                    AProgram + QStringLiteral("/attachments/real.txt"),
                    AProgram + QStringLiteral("/attachments/link-out"),
                    AProgram + QStringLiteral("/attachments/link-in"),
                    FOutside.path() + QStringLiteral("/secret.txt")};
        for (const QString& f : FWatched)
            FBytes << Read(f);
    }

    // A form with its placeholder filled in.
    QString Resolve(QString APath) const
    {
        return APath.replace(QStringLiteral("{out}"), FOutside.path().mid(1));
    }
    // The entries of the attachment folder (links and folders too).
    QStringList FolderEntries() const
    {
        return QDir(FProgram + QStringLiteral("/attachments"))
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Every file a form names is still there with what it held (the links still links).
    void VerifyUntouched() const
    {
        for (qsizetype i = 0; i < FWatched.size(); ++i) {
            const QString& f = FWatched.at(i);
            QVERIFY2(QFileInfo(f).exists() || QFileInfo(f).isSymLink(), qPrintable(f));
            if (!f.endsWith(QLatin1String(".db")))
                QVERIFY2(Read(f) == FBytes.at(i), qPrintable(f));
        }
        QVERIFY(QFileInfo(FProgram + QStringLiteral("/attachments/link-out")).isSymLink());
        QVERIFY(QFileInfo(FProgram + QStringLiteral("/attachments/link-in")).isSymLink());
    }

private:
    static void Write(const QString& APath, const QByteArray& AData)
    {
        QFile f(APath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(AData);
    }
    static QByteArray Read(const QString& APath)
    {
        QFile f(APath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString FProgram;
    QTemporaryDir FOutside;
    QStringList FWatched;
    QList<QByteArray> FBytes;
};

} // namespace hostile
