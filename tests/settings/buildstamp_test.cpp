/*
 * Checks the build stamp record: its fixed 139-character layout, the version texts built from it,
 * the override of the build number, and reading fields from records with other values. stampWith
 * rebuilds a record, padding each field with spaces to 28 characters, so a test can compare
 * against it or feed it to the field reader.
 */
#include "settings/buildstamp.h"

#include <gtest/gtest.h>

namespace {

// leftJustified pads without cutting, so a field longer than 28 would lengthen the record. Tag
// text 111 plus two 28-wide fields gives 139.
QString stampWith(const QByteArray& number, const QByteArray& note) {
    return QString::fromLatin1("<BURN-IN>\n<ZRM_BUILDNUM>" + number.leftJustified(28, ' ') +
                               "</ZRM_BUILDNUM>\n<ZRM_BUILDNOTE>" + note.leftJustified(28, ' ') +
                               "</ZRM_BUILDNOTE>\n</BURN-IN>\n");
}

TEST(BuildStampTest, RecordKeepsItsLayout) {
    const QString record = BuildStampText();
    EXPECT_EQ(record.size(), 139);
    EXPECT_EQ(record, stampWith("11082920", "mon"));
}

TEST(BuildStampTest, VersionTexts) {
    const QString version = QStringLiteral(QUILLEX_VERSION);
    EXPECT_EQ(ProductVersion(), version);
    // With true, the note is added after a space; with false, only the dotted build number follows
    // the version.
    EXPECT_EQ(GetVersionString(true), version + QStringLiteral(".11082920 mon"));
    EXPECT_EQ(GetVersionString(false), version + QStringLiteral(".11082920"));
    EXPECT_EQ(GetBuildNum(), QStringLiteral("11082920"));
    EXPECT_EQ(GetBuildNote(), QStringLiteral("mon"));
}

TEST(BuildStampTest, OverrideChangesOnlyTheBuildNumber) {
    SetBuildNumOverride(QStringLiteral("99999999"));
    EXPECT_EQ(GetBuildNum(), QStringLiteral("99999999"));
    // The override changes only GetBuildNum; the version string still shows the stamped number.
    EXPECT_EQ(GetVersionString(true), ProductVersion() + QStringLiteral(".11082920 mon"));
    // An empty string removes the override, so later tests see the stamped number again.
    SetBuildNumOverride(QString());
    EXPECT_EQ(GetBuildNum(), QStringLiteral("11082920"));
}

TEST(BuildStampTest, StampedFieldsReadFromAPatchedRecord) {
    struct Case {
        QByteArray number;
        QByteArray note;
    };
    // The cases are a number filling all 28 places, empty fields, and a tab inside: the reader
    // must drop the padding spaces but keep the tab.
    const Case cases[] = {
        {"1234567890123456789012345678", "release candidate 2"},
        {"", ""},
        {"42", "tab\tinside"},
    };
    for (const Case& c : cases) {
        const QString record = stampWith(c.number, c.note);
        ASSERT_EQ(record.size(), 139);
        EXPECT_EQ(BuildStampField(record, u"ZRM_BUILDNUM"), QString::fromLatin1(c.number));
        EXPECT_EQ(BuildStampField(record, u"ZRM_BUILDNOTE"), QString::fromLatin1(c.note));
    }
}

}  // namespace
