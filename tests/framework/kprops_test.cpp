/*
 * Tests KPROPS, an ordered list of name/value entries that each carry two extra strings. The tests
 * cover lookups with and without case, adding and replacing entries, character filters, bounds on
 * indexed getters, sorting, truncating and merging. They also check how traces are masked, and
 * loading and storing the list as text or binary files. entriesOf reads a list back as pairs and
 * checks each entry's stored index on the way, and listOf builds a list through AddPairs. A
 * parameterized suite pads lists with extra entries so that short and long lists must give the
 * same answers. The file tests write into a scratch folder from TempHomeTest, and the trace tests
 * read the captured log from StartedFrameworkTest.
 */
#include "framework/kprops.h"

#include "framework/startedframework.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Entries = std::vector<std::pair<QString, QString>>;

// Reads the list back as name/value pairs in list order. Every test that compares entries this way
// also checks that each entry's own index still equals its position after a sort, truncate or
// merge.
Entries entriesOf(const KPROPS& list) {
    Entries entries;
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.At(i)->index, i);
        entries.emplace_back(list.GetNameAt(i), list.GetValueAt(i));
    }
    return entries;
}

// Every pair must be accepted, so AddPairs must return 1. A refused pair would leave a shorter
// list and shift the positions that later checks expect.
KPROPS listOf(const Entries& entries) {
    KPROPS list(100, 10);
    EXPECT_EQ(list.AddPairs(entries), 1);
    return list;
}

// A lookup that keeps case matches only the exact name. A caseless lookup returns the earliest
// entry whose name folds to the same text, so "yes" without case lands on "Yes" at 0, not on "yes"
// at 1.
TEST(KpropsCase, NamesDifferingInCaseCoexistAndCaselessLookupFindsTheFirst) {
    KPROPS list = listOf({{u"Yes"_qs, u"first"_qs}, {u"yes"_qs, u"second"_qs}});
    ASSERT_EQ(list.Count(), 2);

    struct Lookup {
        QString name;
        bool ignoreCase;
        QString value;
        int index;
    };
    // Each row gives a name, whether case is ignored, and the expected value and index. A name
    // that is not found gives a null QString and -1.
    const Lookup lookups[] = {
        {u"Yes"_qs, false, u"first"_qs, 0}, {u"yes"_qs, false, u"second"_qs, 1},
        {u"YES"_qs, false, {}, -1},         {u"YES"_qs, true, u"first"_qs, 0},
        {u"yes"_qs, true, u"first"_qs, 0},  {u"no"_qs, true, {}, -1},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.name.toStdString() + (lookup.ignoreCase ? " nocase" : " case"));
        // GetValue and FindIndex must agree for the same query, so a hit and its value cannot come
        // from different entries.
        EXPECT_EQ(list.GetValue(lookup.name, lookup.ignoreCase), lookup.value);
        EXPECT_EQ(list.FindIndex(lookup.name, lookup.ignoreCase), lookup.index);
    }
    // The name is lower-cased and then looked up with case.
    EXPECT_EQ(list.GetValueNoCase(u"YES"_qs), u"second"_qs);
}

// Add returns 1 both when the pair already exists unchanged and when the value changes. A changed
// entry keeps its place (position 0 here) instead of moving to the end, and the third argument
// becomes its first extra.
TEST(KpropsAdd, IdenticalIsNoOpAndChangedValueIsReplacedInPlace) {
    KPROPS list = listOf({{u"a"_qs, u"1"_qs}, {u"b"_qs, u"2"_qs}});
    EXPECT_EQ(list.Add(u"a"_qs, u"1"_qs), 1);
    EXPECT_EQ(list.Add(u"a"_qs, u"changed"_qs, u"x1"_qs), 1);
    EXPECT_EQ(entriesOf(list), (Entries{{u"a"_qs, u"changed"_qs}, {u"b"_qs, u"2"_qs}}));
    EXPECT_EQ(list.GetExtra1At(0), u"x1"_qs);

    // A null name and an empty but non-null name are both refused with 0, and neither adds
    // anything, so Count stays 2.
    EXPECT_EQ(list.Add(QString()), 0);
    EXPECT_EQ(list.Add(u""_qs, u"v"_qs), 0);
    EXPECT_EQ(list.Count(), 2);
}

// AddPairs adds the pairs in order and returns 0 at the first refused one, keeping what it added
// before. "a" stays, the null name is refused, and "c" is never reached.
TEST(KpropsAdd, AddPairsStopsAtTheFirstRefusal) {
    KPROPS list;
    const Entries pairs = {{u"a"_qs, u"1"_qs}, {QString(), u"2"_qs}, {u"c"_qs, u"3"_qs}};
    EXPECT_EQ(list.AddPairs(pairs), 0);
    EXPECT_EQ(entriesOf(list), (Entries{{u"a"_qs, u"1"_qs}}));
}

// The name filter removes spaces and hyphens, and the value filter removes double quotes. "Time
// Format" is stored as "TimeFormat", and the lookup name "Time-Format" is filtered the same way,
// so it matches.
TEST(KpropsAdd, FiltersStripCharactersFromNamesAndValues) {
    KPROPS list;
    list.SetNameFilter(u" -"_qs);
    list.SetValueFilter(u"\""_qs);
    EXPECT_EQ(list.Add(u"Time Format"_qs, u"\"%H:%M\""_qs), 1);
    EXPECT_EQ(list.GetNameAt(0), u"TimeFormat"_qs);
    EXPECT_EQ(list.GetValue(u"Time-Format"_qs), u"%H:%M"_qs);
    // A name made only of filtered characters is empty and refused.
    EXPECT_EQ(list.Add(u" - "_qs, u"x"_qs), 0);
}

// Index 1 is one past the only entry, and -1 and 1000 lie outside in both directions. The string
// getters return the literal "OVERFLOW" instead of failing, and At returns nullptr.
TEST(KpropsIndex, GettersRefuseIndexesOutsideTheList) {
    KPROPS list = listOf({{u"a"_qs, u"1"_qs}});
    for (int index : {-1, 1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(list.GetNameAt(index), u"OVERFLOW"_qs);
        EXPECT_EQ(list.GetValueAt(index), u"OVERFLOW"_qs);
        EXPECT_EQ(list.GetExtra1At(index), u"OVERFLOW"_qs);
        EXPECT_EQ(list.GetExtra2At(index), u"OVERFLOW"_qs);
        EXPECT_EQ(list.At(index), nullptr);
    }
}

// Sort orders names without case and is stable. "a" (added second) stays before "A" (added third),
// and "b" (first) stays before "B" (last).
TEST(KpropsOrder, SortKeepsCaseVariantsInTheOrderAdded) {
    KPROPS list = listOf({{u"b"_qs, u"1"_qs},
                          {u"a"_qs, u"2"_qs},
                          {u"A"_qs, u"3"_qs},
                          {u"_x"_qs, u"4"_qs},
                          {u"B"_qs, u"5"_qs}});
    list.Sort();
    // "_" (95) sorts after the folded letters' upper-case codes but before a to z.
    EXPECT_EQ(entriesOf(list), (Entries{{u"_x"_qs, u"4"_qs},
                                        {u"a"_qs, u"2"_qs},
                                        {u"A"_qs, u"3"_qs},
                                        {u"b"_qs, u"1"_qs},
                                        {u"B"_qs, u"5"_qs}}));
    // The exact-case lookup must find "B" at its new sorted position 4, so the lookup structure
    // has to follow the reordered entries.
    EXPECT_EQ(list.FindIndex(u"B"_qs), 4);
}

// TruncateAfter(n) keeps positions 0 to n. With three entries, 3 is past the last position and -1
// is before the first, so both return 0 and delete nothing.
TEST(KpropsOrder, TruncateKeepsTheIndexInStep) {
    KPROPS list = listOf({{u"a"_qs, u"1"_qs}, {u"b"_qs, u"2"_qs}, {u"B"_qs, u"3"_qs}});
    EXPECT_EQ(list.TruncateAfter(3), 0);
    EXPECT_EQ(list.TruncateAfter(-1), 0);
    EXPECT_EQ(list.Count(), 3);
    // A name that is not in the list still returns 1, but nothing is removed.
    EXPECT_EQ(list.TruncateAfterName(u"missing"_qs), 1);
    EXPECT_EQ(list.Count(), 3);

    // Truncating after position 0 keeps only "a". After that, neither "b" nor "B" can be found
    // even without case, and adding "B" appends a new entry at position 1 instead of reviving an
    // old one.
    EXPECT_EQ(list.TruncateAfter(0), 1);
    EXPECT_EQ(entriesOf(list), (Entries{{u"a"_qs, u"1"_qs}}));
    EXPECT_EQ(list.FindIndex(u"b"_qs, true), -1);
    EXPECT_EQ(list.Add(u"B"_qs, u"again"_qs), 1);
    EXPECT_EQ(entriesOf(list), (Entries{{u"a"_qs, u"1"_qs}, {u"B"_qs, u"again"_qs}}));
}

// Merge applies each source entry as Add would. The existing "a" takes the new value and both
// extras in place, and the new "c" is appended. A null source returns 0, and merging a list into
// itself returns 1 but changes nothing.
TEST(KpropsMerge, AddsEveryEntryWithItsExtras) {
    KPROPS target = listOf({{u"a"_qs, u"old"_qs}});
    KPROPS source;
    source.Add(u"a"_qs, u"new"_qs, u"x1"_qs, u"x2"_qs);
    source.Add(u"c"_qs, u"3"_qs);
    EXPECT_EQ(target.Merge(nullptr), 0);
    EXPECT_EQ(target.Merge(&source), 1);
    EXPECT_EQ(entriesOf(target), (Entries{{u"a"_qs, u"new"_qs}, {u"c"_qs, u"3"_qs}}));
    EXPECT_EQ(target.GetExtra2At(0), u"x2"_qs);
    EXPECT_EQ(target.Merge(&target), 1);
    EXPECT_EQ(target.Count(), 2);
    // SetExtras matches names with case, so "c" returns 1 and "C" returns 0.
    ASSERT_EQ(target.SetExtras(u"c"_qs, u"e1"_qs, u"e2"_qs), 1);
    EXPECT_EQ(target.GetExtra1At(1), u"e1"_qs);
    EXPECT_EQ(target.SetExtras(u"C"_qs, u"e1"_qs, u"e2"_qs), 0);
}

// A long list looks names up through an index, a short one in list order:
// each case runs on a list of a few entries and on one padded far past that
// length, and must answer the same.
class KpropsLength : public ::testing::TestWithParam<int> {
protected:
    // Entries "pad0" to "padN" with values "0" to "N", after the given ones.
    KPROPS padded(const Entries& entries) const {
        // The given entries come first, at positions 0 onward, and the padding follows, so tests
        // can predict padding positions from the entry count.
        KPROPS list = listOf(entries);
        addPadding(list, 0);
        return list;
    }
    // Appends GetParam() entries numbered from first, so a parameter of 0 adds nothing. Calling it
    // again with the same first adds identical pairs, which leave Count unchanged.
    void addPadding(KPROPS& list, int first) const {
        for (int i = first; i < first + GetParam(); ++i) {
            EXPECT_EQ(list.Add(u"pad"_qs + QString::number(i), QString::number(i)), 1);
        }
    }
    // Every entry is found at its own position by its own name, and without
    // case at the first of its case variants.
    static void expectEveryNameFound(const KPROPS& list) {
        // For every position, an exact lookup must return that same position. A caseless lookup of
        // the upper-cased name may return an earlier position, but only one whose name equals this
        // one when case is ignored, which makes it the first case variant.
        for (int i = 0; i < list.Count(); ++i) {
            const QString name = list.GetNameAt(i);
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(list.FindIndex(name), i);
            EXPECT_EQ(list.GetValue(name), list.GetValueAt(i));
            // Upper-casing makes the caseless path do real work, since the name in its own case
            // would match exactly anyway.
            const int caseless = list.FindIndex(name.toUpper(), true);
            EXPECT_LE(caseless, i);
            EXPECT_EQ(list.GetNameAt(caseless).compare(name, Qt::CaseInsensitive), 0);
        }
    }
};

// With parameter 0, 3 or 40 the list holds 2, 5 or 42 entries. "ye" and "yess" check that a prefix
// or an extended name never matches. "PAD0" without case is found at 2 only when there is padding.
TEST_P(KpropsLength, CaselessLookupFindsTheFirstCaseVariant) {
    const KPROPS list = padded({{u"Yes"_qs, u"first"_qs}, {u"yes"_qs, u"second"_qs}});
    ASSERT_EQ(list.Count(), 2 + GetParam());
    struct Lookup {
        QString name;
        bool ignoreCase;
        int index;
    };
    const Lookup lookups[] = {
        {u"Yes"_qs, false, 0},
        {u"yes"_qs, false, 1},
        {u"YES"_qs, false, -1},
        {u"YES"_qs, true, 0},
        {u"yEs"_qs, true, 0},
        {u"ye"_qs, true, -1},
        {u"yess"_qs, true, -1},
        {u"PAD0"_qs, false, -1},
        {u"PAD0"_qs, true, GetParam() > 0 ? 2 : -1},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.name.toStdString() + (lookup.ignoreCase ? " nocase" : " case"));
        EXPECT_EQ(list.FindIndex(lookup.name, lookup.ignoreCase), lookup.index);
        EXPECT_EQ(list.GetValue(lookup.name, lookup.ignoreCase),
                  lookup.index < 0 ? QString() : list.GetValueAt(lookup.index));
    }
    expectEveryNameFound(list);
}

// The second addPadding call repeats identical pairs, so Count stays at 1 + GetParam() + 1. "a" is
// replaced in place at 0, while "A" is a separate exact-case name appended last. With parameter 3
// the entries are a, pad0 to pad2 and A, so A sits at 4 and Count is 5.
TEST_P(KpropsLength, AddingANameAgainReplacesItsEntryInPlace) {
    KPROPS list = padded({{u"a"_qs, u"1"_qs}});
    addPadding(list, 0);
    EXPECT_EQ(list.Add(u"a"_qs, u"2"_qs, u"x1"_qs), 1);
    EXPECT_EQ(list.Add(u"A"_qs, u"3"_qs), 1);
    ASSERT_EQ(list.Count(), 2 + GetParam());
    EXPECT_EQ(list.GetValueAt(0), u"2"_qs);
    EXPECT_EQ(list.GetExtra1At(0), u"x1"_qs);
    EXPECT_EQ(list.FindIndex(u"A"_qs), 1 + GetParam());
    EXPECT_EQ(list.SetExtras(u"A"_qs, u"e1"_qs, u"e2"_qs), 1);
    EXPECT_EQ(list.GetExtra2At(1 + GetParam()), u"e2"_qs);
    expectEveryNameFound(list);
}

// After TruncateAfterName("a") keeps only position 0, none of the deleted names may still be
// found, including padding names and the last name added. Adding "b" and then the padding again
// must rebuild positions from 1, giving 2 + GetParam() entries.
TEST_P(KpropsLength, TruncateForgetsTheNamesItDeletes) {
    KPROPS list = padded({{u"a"_qs, u"1"_qs}, {u"B"_qs, u"2"_qs}});
    list.Add(u"b"_qs, u"3"_qs);
    const QString last = list.GetNameAt(list.Count() - 1);
    EXPECT_EQ(list.TruncateAfterName(u"a"_qs), 1);
    EXPECT_EQ(entriesOf(list), (Entries{{u"a"_qs, u"1"_qs}}));
    for (const QString& gone : {u"B"_qs, u"b"_qs, u"pad0"_qs, last}) {
        SCOPED_TRACE(gone.toStdString());
        EXPECT_EQ(list.FindIndex(gone, true), -1);
    }
    // Grown again, past the length where the index begins if padded.
    list.Add(u"b"_qs, u"again"_qs);
    addPadding(list, 0);
    EXPECT_EQ(list.FindIndex(u"B"_qs, true), 1);
    EXPECT_EQ(list.Count(), 2 + GetParam());
    expectEveryNameFound(list);
}

// The entries are added as b, B, the padding, A and a. After the sort, A comes before a and b
// before B, in the order each pair was added. The padding follows, because "pad…" folds after "b".
TEST_P(KpropsLength, SortOrdersWithoutCaseAndKeepsLookupsInStep) {
    KPROPS list;
    list.Add(u"b"_qs, u"1"_qs);
    list.Add(u"B"_qs, u"2"_qs);
    addPadding(list, 0);
    list.Add(u"A"_qs, u"3"_qs);
    list.Add(u"a"_qs, u"4"_qs);
    list.Sort();
    for (int i = 1; i < list.Count(); ++i) {
        EXPECT_LE(list.GetNameAt(i - 1).compare(list.GetNameAt(i), Qt::CaseInsensitive), 0)
            << list.GetNameAt(i - 1).toStdString() << " before " << list.GetNameAt(i).toStdString();
    }
    EXPECT_EQ(list.GetNameAt(0), u"A"_qs);
    EXPECT_EQ(list.GetNameAt(1), u"a"_qs);
    EXPECT_EQ(list.GetNameAt(2), u"b"_qs);
    EXPECT_EQ(list.GetNameAt(3), u"B"_qs);
    // A caseless "a" finds "A" at 0, the first case variant in the sorted order.
    EXPECT_EQ(list.FindIndex(u"a"_qs, true), 0);
    expectEveryNameFound(list);
}

// Merging into an empty list copies every entry in order. Later Adds to the copy must not show up
// in the source.
TEST_P(KpropsLength, MergeCopiesTheEntriesAndLeavesTheSourceAlone) {
    const KPROPS source = padded({{u"a"_qs, u"new"_qs}, {u"c"_qs, u"3"_qs}});
    KPROPS empty;
    EXPECT_EQ(empty.Merge(&source), 1);
    EXPECT_EQ(entriesOf(empty), entriesOf(source));
    // The copy is a list of its own.
    empty.Add(u"a"_qs, u"changed"_qs);
    empty.Add(u"d"_qs, u"4"_qs);
    EXPECT_EQ(source.GetValue(u"a"_qs), u"new"_qs);
    EXPECT_EQ(source.FindIndex(u"d"_qs), -1);
    expectEveryNameFound(empty);

    // The target holds both "A" and "a". The source's "a" replaces only the exact-case "a" at 1,
    // and "c" is appended at 2, ahead of the padding, giving 3 + GetParam() entries.
    KPROPS target = listOf({{u"A"_qs, u"other"_qs}, {u"a"_qs, u"old"_qs}});
    EXPECT_EQ(target.Merge(&source), 1);
    EXPECT_EQ(target.Count(), 3 + GetParam());
    EXPECT_EQ(target.GetValue(u"a"_qs), u"new"_qs);
    EXPECT_EQ(target.FindIndex(u"c"_qs), 2);
    EXPECT_EQ(target.Merge(&target), 1);
    EXPECT_EQ(target.Count(), 3 + GetParam());
    expectEveryNameFound(target);
}

// The target's filters apply to merged entries as they do to Add. "x-y" becomes "xy" and the
// quoted value becomes "v". Padding names and values contain no filtered characters, so the count
// is unchanged.
TEST_P(KpropsLength, MergeIntoAFilteredListFiltersEveryEntry) {
    const KPROPS source = padded({{u"x-y"_qs, u"\"v\""_qs}});
    KPROPS target;
    target.SetNameFilter(u"-"_qs);
    target.SetValueFilter(u"\""_qs);
    EXPECT_EQ(target.Merge(&source), 1);
    EXPECT_EQ(target.GetNameAt(0), u"xy"_qs);
    EXPECT_EQ(target.GetValue(u"x-y"_qs), u"v"_qs);
    EXPECT_EQ(target.Count(), source.Count());
}

// Runs every KpropsLength case with 0, 3 and 40 padding entries, and names each run "padded" plus
// the count.
INSTANTIATE_TEST_SUITE_P(ShortAndLong, KpropsLength, ::testing::Values(0, 3, 40),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "padded" + std::to_string(info.param);
                         });

// Runs the trace tests on a started framework whose log text the tests can read back.
class KpropsConfidential : public StartedFrameworkTest {};

// At debug level 9 every trace path writes to the log. The log must show the name "host:443" but
// never the password, the PIN or the value "ann". The "identical item exists" line proves that
// traces were really written, so the missing secrets are not simply the result of an empty log.
TEST_F(KpropsConfidential, NoTraceShowsTheValuesAtAnyLevel) {
    setDebugLevel(9);
    // Confirms that the level took effect. Otherwise the absence checks below would pass without
    // any trace being written.
    ASSERT_EQ(kDebugLevel(0), 9);
    const QString password = u"S3cret-pw"_qs;
    const QString pin = u"86420"_qs;
    KPROPS list;
    list.SetConfidential(true);
    list.SetValueFilter(u"~"_qs);
    // Created, filtered, identical, changed, merged and dumped: each path
    // that traces the item.
    list.Add(u"host:443"_qs, u"ann"_qs, password, pin);
    list.Add(u"host:443"_qs, u"ann"_qs, password, pin);
    // The value starts with the filtered "~", so this Add goes through the filtering trace with
    // the secret in it.
    list.Add(u"other:80"_qs, u"~"_qs + password, password, pin);
    list.Add(u"other:80"_qs, password, pin, password);
    KPROPS copy;
    copy.SetConfidential(true);
    copy.Merge(&list);
    // The second merge meets entries the copy already holds, so it goes through the identical-item
    // trace for merged entries.
    copy.Merge(&list);
    copy.DumpToLog(0, u"credentials"_qs, u"  "_qs);

    const QString log = logText();
    EXPECT_TRUE(log.contains(u"identical item exists"_qs)) << "the traces were written";
    EXPECT_TRUE(log.contains(u"host:443"_qs));
    EXPECT_FALSE(log.contains(password)) << log.toStdString();
    EXPECT_FALSE(log.contains(pin)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"ann"_qs)) << log.toStdString();
}

// A list whose entries may hold a secret in part masks that part in every
// trace of a name as of a value and an extra, and shows the rest.
TEST_F(KpropsConfidential, ATraceMaskMasksNamesValuesAndExtrasAlike) {
    setDebugLevel(9);
    const QString secret = u"S3cret-pw"_qs;
    KPROPS list;
    list.SetTraceMask(
        [](const QString& text) { return text.left(text.indexOf(u'/') + 1) + u"********"_qs; });
    list.SetNameFilter(u"~"_qs);
    // Filtered, created, identical, looked for in vain, cut back and dumped.
    list.Add(u"ann/~"_qs + secret, u"tab/"_qs + secret, u"x1/"_qs + secret, u"x2/"_qs + secret);
    // The name filter already removed "~" from the first name, so this call repeats an identical
    // entry and writes the identical-item trace.
    list.Add(u"ann/"_qs + secret, u"tab/"_qs + secret, u"x1/"_qs + secret, u"x2/"_qs + secret);
    list.Add(u"bob/"_qs + secret, u"tab/"_qs + secret);
    list.FindIndex(u"eve/"_qs + secret, false);
    list.TruncateAfter(0);
    list.DumpToLog(0, u"parts"_qs, u"  "_qs);

    const QString log = logText();
    EXPECT_TRUE(log.contains(u"identical item exists"_qs)) << "the traces were written";
    for (const QString& shown : {u"ann/********"_qs, u"tab/********"_qs, u"x2/********"_qs,
                                 u"eve/********"_qs, u"making idx=0 (ann/********)"_qs}) {
        EXPECT_TRUE(log.contains(shown)) << shown.toStdString() << "\n" << log.toStdString();
    }
    EXPECT_FALSE(log.contains(secret)) << log.toStdString();
}

// A list whose secrets are some of its entries masks those entries' values
// and extras whole in every trace, and shows the other entries as they are.
TEST_F(KpropsConfidential, SecretEntriesAreMaskedWholeAndTheOthersShown) {
    setDebugLevel(9);
    const QString secret = u"014a09afdb699757"_qs;
    KPROPS list;
    list.SetSecretEntries([](const QString& name) { return name.startsWith(u"Key"); });
    list.SetValueFilter(u"~"_qs);
    // Created, filtered, identical, changed and dumped.
    list.Add(u"Key:00"_qs, secret, secret, secret);
    list.Add(u"Key:00"_qs, secret, secret, secret);
    // The leading "~" is stripped by the value filter, so the filtering trace runs on a secret
    // entry.
    list.Add(u"Key:01"_qs, u"~"_qs + secret);
    list.Add(u"Colour"_qs, u"plain-value"_qs, u"plain-extra"_qs);
    list.DumpToLog(0, u"settings"_qs, u"  "_qs);

    const QString log = logText();
    EXPECT_TRUE(log.contains(u"identical item exists"_qs)) << "the traces were written";
    for (const QString& shown :
         {u"n='Key:00', v='********', x1='********', x2='********'"_qs,
          u"Key:01 = ********, X1="_qs, u"plain-value"_qs, u"X1=plain-extra"_qs}) {
        EXPECT_TRUE(log.contains(shown)) << shown.toStdString() << "\n" << log.toStdString();
    }
    EXPECT_FALSE(log.contains(secret)) << log.toStdString();
}

// Gives file tests a scratch root folder with writeFile and readFile helpers.
class KpropsFile : public TempHomeTest {};

// One text-load case: its raw file bytes, the entries expected after loading, and the expected
// FileLoad result.
struct LoadCase {
    const char* name;
    QByteArray contents;
    Entries expected;
    int result;
};

// Lets gtest print the case's name in failure messages and test names instead of dumping the
// struct's bytes.
void PrintTo(const LoadCase& loadCase, std::ostream* out) {
    *out << loadCase.name;
}

class KpropsLoadTable : public TempHomeTest, public ::testing::WithParamInterface<LoadCase> {};

// Loads the bytes in text mode (second argument false). Both the return value and the entries are
// checked, because a load can return 0 and still keep its good lines.
TEST_P(KpropsLoadTable, ParsesLines) {
    const QString path = writeFile(u"list.txt"_qs, GetParam().contents);
    KPROPS list;
    EXPECT_EQ(list.FileLoad(path, false), GetParam().result);
    EXPECT_EQ(entriesOf(list), GetParam().expected);
}

// The split is at the first '=', and nothing is trimmed. A '#' in the first column marks a
// comment, but " #b" is a name. Blank lines and a leading UTF-8 byte order mark are skipped, and
// CRLF endings are accepted. A bad line (no '=', an empty name, a lone CR inside a name, or bytes
// that are not UTF-8) makes the result 0. Every other line still loads, and invalid bytes become
// U+FFFD. A repeated name replaces the earlier value in place.
INSTANTIATE_TEST_SUITE_P(
    Lines, KpropsLoadTable,
    ::testing::Values(
        LoadCase{"secondEqualsBelongsToValue", "a=b=c\n", {{u"a"_qs, u"b=c"_qs}}, 1},
        LoadCase{"emptyNameSkipped", "=x\nk=v\n", {{u"k"_qs, u"v"_qs}}, 1},
        LoadCase{"junkSkippedLaterLinesKept",
                 "a=1\njunk\nb=2\n",
                 {{u"a"_qs, u"1"_qs}, {u"b"_qs, u"2"_qs}},
                 0},
        LoadCase{
            "lastLineWithoutLineFeed", "a=1\nb=xyz", {{u"a"_qs, u"1"_qs}, {u"b"_qs, u"xyz"_qs}}, 1},
        LoadCase{"crlfLines", "a=1\r\nb=2\r\n", {{u"a"_qs, u"1"_qs}, {u"b"_qs, u"2"_qs}}, 1},
        LoadCase{"commentsAndBlankLines", "#! header\n\n# a=1\n #b=2\n", {{u" #b"_qs, u"2"_qs}}, 1},
        LoadCase{"nothingTrimmed", " a = 1 \n", {{u" a "_qs, u" 1 "_qs}}, 1},
        LoadCase{"emptyValue", "a=\n", {{u"a"_qs, u""_qs}}, 1},
        LoadCase{
            "utf8AndByteOrderMark", "\xEF\xBB\xBFn=Z\xC3\xBCrich\n", {{u"n"_qs, u"Zürich"_qs}}, 1},
        LoadCase{"carriageReturnInsideANameIsABadLine",
                 "a=1\nMain\r.right=2\nb=3\n",
                 {{u"a"_qs, u"1"_qs}, {u"b"_qs, u"3"_qs}},
                 0},
        LoadCase{"bytesThatAreNotUtf8", "n=Z\xFCrich\n", {{u"n"_qs, u"Z\uFFFDrich"_qs}}, 0},
        LoadCase{
            "laterValueReplaces", "a=1\nb=2\na=3\n", {{u"a"_qs, u"3"_qs}, {u"b"_qs, u"2"_qs}}, 1}));

// A 12000-byte value must be read whole, and the line after it must still parse, giving two
// entries.
TEST_F(KpropsFile, LongLineIsReadWhole) {
    const QByteArray value(12000, 'x');
    KPROPS list;
    ASSERT_EQ(list.FileLoad(writeFile(u"long.txt"_qs, "long=" + value + "\nnext=1\n"), false), 1);
    EXPECT_EQ(list.GetValue(u"long"_qs).size(), value.size());
    EXPECT_EQ(list.Count(), 2);
}

// A missing file, a directory given as the file, and a store into a folder that does not exist all
// return 0.
TEST_F(KpropsFile, MissingFileFails) {
    KPROPS list;
    EXPECT_EQ(list.FileLoad(root() + u"/missing.txt"_qs, false), 0);
    EXPECT_EQ(list.FileLoad(root(), false), 0);
    EXPECT_EQ(list.FileStore(root() + u"/no/such/folder/x.txt"_qs, false), 0);
}

// Binary mode writes UTF-16 text that starts with the "#! KPROPS" header. It has no byte order
// mark, and its code units are compared byte for byte with QString's own. A value that is empty or
// contains '=' comes back intact, but the extras are not stored, so the loaded extra is empty.
TEST_F(KpropsFile, BinaryRoundTripIsUtf16LittleEndianWithoutByteOrderMark) {
    KPROPS list;
    list.Add(u"World View"_qs, u"Weltansicht Ω"_qs, u"extra"_qs);
    list.Add(u"Empty"_qs, u""_qs);
    list.Add(u"Eq"_qs, u"a=b"_qs);
    const QString path = root() + u"/pack.lang"_qs;
    ASSERT_EQ(list.FileStore(path, true), 1);

    const QByteArray bytes = readFile(path);
    const QString header = u"#! KPROPS"_qs;
    // The header has 9 characters of 2 bytes each, so the file needs at least 18 bytes.
    ASSERT_GE(bytes.size(), header.size() * 2);
    EXPECT_EQ(bytes.left(header.size() * 2),
              QByteArray(reinterpret_cast<const char*>(header.utf16()), header.size() * 2));

    KPROPS loaded;
    ASSERT_EQ(loaded.FileLoad(path, true), 1);
    EXPECT_EQ(entriesOf(loaded), entriesOf(list));
    EXPECT_EQ(loaded.GetExtra1At(0), u""_qs);
}

// The file is written from QString's raw code units. Binary mode splits lines only at '\n', so the
// '\r' before it stays part of the value "1\r".
TEST_F(KpropsFile, BinaryKeepsCarriageReturnInValue) {
    const QString text = u"a=1\r\nb=2\n"_qs;
    const QString path = writeFile(
        u"cr.lang"_qs, QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    KPROPS list;
    ASSERT_EQ(list.FileLoad(path, true), 1);
    EXPECT_EQ(entriesOf(list), (Entries{{u"a"_qs, u"1\r"_qs}, {u"b"_qs, u"2"_qs}}));
}

// FileStore returns 0 when it leaves out an entry, but it still writes the rest. The line breaks
// in the value are written as %0d/%0a escapes, and text mode reads these back literally. Names
// containing '=' or starting with '#' are left out because they would not load as the same name,
// so only "text" and "last" come back.
TEST_F(KpropsFile, StoreNeverBreaksALineAndLeavesOutNamesThatCannotReadBack) {
    KPROPS list;
    list.Add(u"text"_qs, u"two\r\nlines\n"_qs);
    list.Add(u"a=b"_qs, u"1"_qs);
    list.Add(u"#hidden"_qs, u"2"_qs);
    list.Add(u"last"_qs, u"3"_qs);
    const QString path = root() + u"/list.txt"_qs;
    EXPECT_EQ(list.FileStore(path, false), 0);

    KPROPS loaded;
    ASSERT_EQ(loaded.FileLoad(path, false), 1);
    EXPECT_EQ(entriesOf(loaded),
              (Entries{{u"text"_qs, u"two%0d%0alines%0a"_qs}, {u"last"_qs, u"3"_qs}}));
}

// The old file is replaced, not appended to. The output is the header line, a blank line, and then
// one name=value line per entry.
TEST_F(KpropsFile, StoreReplacesTheWholeFile) {
    const QString path = writeFile(u"list.txt"_qs, "old=1\nstale=2\n");
    KPROPS list = listOf({{u"new"_qs, u"1"_qs}});
    ASSERT_EQ(list.FileStore(path, false), 1);
    EXPECT_EQ(readFile(path),
              "#! KPROPS: generated by libtorvo framework (www.torvo.org)\n\nnew=1\n");
}

}  // namespace
