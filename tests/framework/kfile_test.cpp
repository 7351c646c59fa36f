#include "framework/kfile.h"

#include "support/fullfilesystem.h"
#include "support/temphome.h"

#include <QDir>

#include <functional>

namespace {

class SaveFileAtomicallyTest : public TempHomeTest {};

TEST_F(SaveFileAtomicallyTest, AFullDiskKeepsTheOldFileAndSaysWhy) {
    const QString folder = root() + QStringLiteral("/full");
    FullFileSystem disk(folder);
    if (!disk.IsMounted()) {
        GTEST_SKIP() << disk.SkipReason().toStdString();
    }
    const QString path = folder + QStringLiteral("/saved.txt");
    ASSERT_TRUE(kSaveFileAtomically(path, "the good contents"));
    ASSERT_TRUE(disk.Fill());

    // Small contents wait in the write buffer until the flush; large ones
    // go to the disk at once. A file written piece by piece and a copy of
    // another file go the same way.
    const QString source = writeFile(QStringLiteral("source.txt"), QByteArray(5000, 's'));
    const struct {
        const char* how;
        std::function<bool(QString*)> save;
    } attempts[] = {
        {"short", [&](QString* error) { return kSaveFileAtomically(path, "short", error); }},
        {"large",
         [&](QString* error) { return kSaveFileAtomically(path, QByteArray(200000, 'x'), error); }},
        {"in pieces",
         [&](QString* error) {
             return kSaveFileAtomically(
                 path,
                 [](QIODevice& device) {
                     return device.write("first piece,") == 12 && device.write("second") == 6;
                 },
                 error);
         }},
        {"copy", [&](QString* error) { return kCopyFileAtomically(source, path, error); }},
    };
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.how);
        QString error;
        EXPECT_FALSE(attempt.save(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readFile(path), "the good contents");
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral(".filler"), QStringLiteral("saved.txt")}))
        << "no partial file is left behind";
}

// A disk that fills part-way through a write takes only a part of it, and
// says why only when the rest is tried. Whether the write waits in the
// buffer or goes to the disk at once, whole or in pieces, the save fails
// with the disk's reason and keeps the old file.
TEST_F(SaveFileAtomicallyTest, ADiskThatFillsPartWayKeepsTheOldFileAndSaysWhy) {
    const QString folder = root() + QStringLiteral("/filling");
    FullFileSystem disk(folder);
    if (!disk.IsMounted()) {
        GTEST_SKIP() << disk.SkipReason().toStdString();
    }
    const QString path = folder + QStringLiteral("/saved.txt");
    ASSERT_TRUE(kSaveFileAtomically(path, "the good contents"));
    ASSERT_TRUE(disk.Fill(2));

    const auto inPieces = [&path](int pieces, int size, QString* error) {
        return kSaveFileAtomically(
            path,
            [pieces, size](QIODevice& device) {
                const QByteArray piece(size, 'p');
                for (int i = 0; i < pieces; ++i) {
                    if (device.write(piece) != size) {
                        return false;
                    }
                }
                return true;
            },
            error);
    };
    const struct {
        const char* how;
        std::function<bool(QString*)> save;
    } attempts[] = {
        {"smaller than the buffer",
         [&](QString* error) { return kSaveFileAtomically(path, QByteArray(12000, 's'), error); }},
        {"larger than the buffer",
         [&](QString* error) { return kSaveFileAtomically(path, QByteArray(200000, 'l'), error); }},
        {"in pieces smaller than the buffer",
         [&](QString* error) { return inPieces(30, 1000, error); }},
        {"in pieces larger than the buffer",
         [&](QString* error) { return inPieces(5, 20000, error); }},
    };
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.how);
        QString error;
        EXPECT_FALSE(attempt.save(&error));
        EXPECT_EQ(error.toStdString(), "No space left on device");
        EXPECT_EQ(readFile(path), "the good contents");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral(".filler"), QStringLiteral("saved.txt")}))
            << "no partial file is left behind";
    }
}

}  // namespace
