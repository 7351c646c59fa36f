/*
 * Checks how ParseItemAttributes turns an element's name, its attribute pairs and whether it sits
 * under a server into a CMyItem. It also checks how MergeBaseAttributes combines a template item
 * with a parsed one. Each test builds items through parse, which wraps the pairs in a KPROPS, and
 * compares fields of the result with tables of cases or single values. TreeImageForIcon is checked
 * on its own for both its image index and its unknown flag.
 */
#include "tree/itemattributes.h"
#include "framework/kprops.h"
#include "qtprinting.h"
#include "tree/treeimages.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Attributes = std::vector<std::pair<QString, QString>>;

// The pairs go into the KPROPS in the order given, which matters where a name appears in several
// case variants. By default the element is item and the item is not under a server.
std::unique_ptr<CMyItem> parse(const Attributes& pairs, const QString& element = u"item"_qs,
                               bool underServer = false) {
    KPROPS attributes;
    attributes.AddPairs(pairs);
    return ParseItemAttributes(element, attributes, underServer);
}

TEST(TreeImageTest, IconNamesChooseTheirImages) {
    const struct {
        QString icon;
        bool folderElement;
        int image;
        bool unknown;
    } cases[] = {
        {u""_qs, false, kImageCalendar, false},    {u""_qs, true, kImageFolderClosed, false},
        {u"calendar"_qs, false, 0, false},         {u"grouplistremote"_qs, false, 13, false},
        {u"groupremote"_qs, false, 11, false},     {u"root"_qs, false, 15, false},
        {u"systemY"_qs, false, 19, false},         {u"systemQ"_qs, false, kImageSystem0, false},
        {u"vfolder"_qs, false, 20, false},         {u"Grid"_qs, false, kImageGears, true},
        {u"nonsense"_qs, true, kImageGears, true},
    };
    for (const auto& c : cases) {
        bool unknown = false;
        // An empty icon falls back to an image chosen by whether the element is a folder. An
        // unrecognized name gives kImageGears and sets unknown, and so does Grid, which differs
        // only in case from a known name.
        EXPECT_EQ(TreeImageForIcon(c.icon, c.folderElement, unknown), c.image) << c.icon;
        EXPECT_EQ(unknown, c.unknown) << c.icon;
    }
}

// item-type wins where it is set. With none, an element named folder gives 'F' only when not under
// a server, and 'C' under one.
TEST(ItemAttributesTest, KindFollowsItemTypeElementAndPlace) {
    const struct {
        QString itemType;
        QString element;
        bool underServer;
        int kind;
    } cases[] = {
        {u"root"_qs, u"item"_qs, false, 'R'},   {u"folder"_qs, u"item"_qs, true, 'F'},
        {u"system"_qs, u"item"_qs, false, 'S'}, {u"dirlist"_qs, u"item"_qs, true, 'D'},
        {u""_qs, u"item"_qs, false, 'C'},       {u""_qs, u"folder"_qs, false, 'F'},
        {u""_qs, u"folder"_qs, true, 'C'},      {u"other"_qs, u"component"_qs, false, 'C'},
    };
    for (const auto& c : cases) {
        const auto item = parse({{u"label"_qs, u"x"_qs}, {u"item-type"_qs, c.itemType}}, c.element,
                                c.underServer);
        EXPECT_EQ(item->ItemType, c.kind) << c.itemType << c.element;
    }
}

// ELEMENT_CHOOSER sets a dialog only on an item element. On a folder element it yields the same
// flags and dialog as the unrecognized type bogus.
TEST(ItemAttributesTest, PanelTypeAndUrlsGiveThePanelFlags) {
    const struct {
        Attributes attributes;
        QString element;
        quint64 panelParts;
        int panelDialog;
    } cases[] = {
        // Without URLs and tabs every item shows the list of its children.
        {{{u"panel-type"_qs, u"grid"_qs}, {u"tree-url"_qs, u"/t"_qs}}, u"item"_qs, 0x2, 0},
        {{{u"panel-type"_qs, u"grid"_qs}, {u"main-grid-url"_qs, u"/g"_qs}}, u"item"_qs, 0x1, 0},
        {{{u"main-browser-url"_qs, u"/b"_qs}}, u"item"_qs, 0x8, 0},
        {{{u"panel-type"_qs, u"list"_qs}, {u"url"_qs, u"/u"_qs}}, u"item"_qs, 0xA, 0},
        {{{u"panel-type"_qs, u"ELEMENT_CHOOSER"_qs}, {u"main-grid-url"_qs, u"/g"_qs}},
         u"item"_qs,
         0x11,
         302},
        {{{u"panel-type"_qs, u"ELEMENT_CHOOSER"_qs}, {u"main-grid-url"_qs, u"/g"_qs}},
         u"folder"_qs,
         0x3,
         0},
        {{{u"panel-type"_qs, u"bogus"_qs}, {u"main-grid-url"_qs, u"/g"_qs}}, u"item"_qs, 0x3, 0},
        {{{u"main-grid-url"_qs, u"/g"_qs}, {u"tree-url"_qs, u"/t"_qs}}, u"item"_qs, 0xB, 0},
        {{{u"label"_qs, u"System Information"_qs}, {u"main-grid-url"_qs, u"/g"_qs}},
         u"item"_qs,
         0x2,
         0},
    };
    for (const auto& c : cases) {
        Attributes attributes = c.attributes;
        // Every case gets the same id, so only the listed attributes vary; the part count is
        // printed to help read a failing case.
        attributes.emplace_back(u"id"_qs, u"x"_qs);
        const auto item = parse(attributes, c.element);
        EXPECT_EQ(item->PanelParts, c.panelParts) << item->Parts.Count();
        EXPECT_EQ(item->PanelDialog, c.panelDialog);
    }
}

TEST(ItemAttributesTest, PanelPartsComeFromUrlsAndTabsUpToTheFirstGap) {
    const auto item = parse({{u"label"_qs, u"x"_qs},
                             {u"main-grid-url"_qs, u"/g"_qs},
                             {u"url"_qs, u"/b"_qs},
                             {u"tab1-curl"_qs, u"grid:/one"_qs},
                             {u"tab1-label"_qs, u"One"_qs},
                             {u"tab3-curl"_qs, u"grid:/three"_qs}});
    // Parts come in the order main-grid-url, url, then numbered tabs. tab3 is dropped because tab2
    // is missing, which leaves three. Each name carries its kind as a prefix, a part without a
    // label has a single space as its value, and a tab's label becomes its value.
    ASSERT_EQ(item->Parts.Count(), 3);
    EXPECT_EQ(item->Parts.GetNameAt(0), u"grid:/g");
    EXPECT_EQ(item->Parts.GetValueAt(0), u" ");
    EXPECT_EQ(item->Parts.GetNameAt(1), u"browser:/b");
    EXPECT_EQ(item->Parts.GetNameAt(2), u"grid:/one");
    EXPECT_EQ(item->Parts.GetValueAt(2), u"One");
}

TEST(ItemAttributesTest, FieldsAreReadFromTheirAttributes) {
    const auto item = parse({{u"label"_qs, QString(400, u'L')},
                             {u"id"_qs, u"n1"_qs},
                             {u"tree-url"_qs, u"/cmi/Services?Action=Ls&Dir=/a b#c&x=1"_qs},
                             {u"mode"_qs, u"16877"_qs},
                             {u"bytes"_qs, u"4096"_qs},
                             {u"lastmod-utc"_qs, u"-5"_qs},
                             {u"owner"_qs, QString(30, u'o')},
                             {u"count"_qs, u"0"_qs},
                             {u"refresh"_qs, u"30"_qs},
                             {u"menu"_qs, u"Node.menu"_qs},
                             {u"hovertext"_qs, u"a%0ab"_qs},
                             {u"drag-type"_qs, u"node"_qs}});
    // Length limits apply only to the parsed fields: the 400-character label is cut to 299 and the
    // 30-character owner to 19, while Attributes keeps the owner's full 30.
    EXPECT_EQ(item->GetLabel().size(), 299);
    EXPECT_EQ(item->ID, u"n1");
    // In the query, a space becomes + and # becomes %23, while &, = and / are left as they are.
    EXPECT_EQ(item->TreeURL, u"/cmi/Services?Action=Ls&Dir=/a+b%23c&x=1");
    EXPECT_EQ(item->File.Mode, 16877u);
    EXPECT_EQ(item->File.Bytes, 4096u);
    EXPECT_EQ(item->File.LastModified, -5);
    EXPECT_EQ(item->File.Owner.size(), 19);
    EXPECT_EQ(item->Count, 0);
    EXPECT_EQ(item->RefreshSecs, 30);
    // The menu name loses its .menu ending, and %0a in the hover text becomes a newline.
    EXPECT_EQ(item->GetMenuName(), u"Node");
    EXPECT_EQ(item->GetHoverText(), u"a\nb");
    EXPECT_EQ(item->GetDragType(), u"node");
    EXPECT_EQ(item->Attributes.GetValue(u"owner"_qs).size(), 30);
    // An empty count reads as -1, unlike the explicit 0 above, which stays 0.
    EXPECT_EQ(parse({{u"label"_qs, u"x"_qs}, {u"count"_qs, u""_qs}})->Count, -1);
}

TEST(ItemAttributesTest, AttributeNamesMatchInAnyCase) {
    const struct {
        QString name;
        bool read;
    } cases[] = {
        {u"tree-url"_qs, true},   {u"TREE-URL"_qs, true},  {u"Tree-Url"_qs, true},
        {u"tree_url"_qs, false},  {u"tree-ur"_qs, false},  {u"tree-urls"_qs, false},
        {u"TREE-URM"_qs, false},  {u"tr\u00C9e-url"_qs, false},
    };
    // Only the letters' case may differ: an underscore, a missing or extra letter, or an É inside
    // the name keeps it from matching.
    for (const auto& c : cases) {
        const auto item = parse({{u"label"_qs, u"x"_qs}, {c.name, u"/t"_qs}});
        EXPECT_EQ(item->TreeURL, c.read ? u"/t"_qs : QString()) << c.name;
    }
    // Some letters outside ASCII fold to ASCII ones: the long s to s.
    EXPECT_EQ(parse({{u"label"_qs, u"x"_qs}, {u"\u017Fmart-delim"_qs, u"/"_qs}})->SmartDelim,
              u"/");
    // The first of a name's case variants is the one read.
    EXPECT_EQ(parse({{u"label"_qs, u"x"_qs}, {u"ID"_qs, u"a"_qs}, {u"id"_qs, u"b"_qs}})->ID, u"a");
}

TEST(MergeBaseAttributesTest, ContextMenuOfTheTemplateReplacesTheFirstPartsParameter) {
    const auto base = parse(
        {{u"contextmenu"_qs, u"X"_qs},
         {u"main-grid-url"_qs,
          u"/cmi/Services?ContextMenu=Y&Group=GROUP_ID_TO_REPLACE&Host=MACHINE_ID_TO_REPLACE"_qs},
         {u"icon"_qs, u""_qs}});
    // The id is split at @ into group and machine with the surrounding spaces removed, while ID
    // itself keeps the untrimmed text.
    const auto parsed = parse({{u"label"_qs, u"Node"_qs}, {u"id"_qs, u" g1 @ m1 "_qs}});
    const auto merged = MergeBaseAttributes(*base, *parsed);
    ASSERT_EQ(merged->Parts.Count(), 1);
    // The template's contextmenu value X replaces the first part's ContextMenu=Y, and the two
    // placeholders take g1 and m1. The label and id come from the parsed item.
    EXPECT_EQ(merged->Parts.GetNameAt(0), u"grid:/cmi/Services?ContextMenu=X&Group=g1&Host=m1");
    EXPECT_EQ(merged->GetLabel(), u"Node");
    EXPECT_EQ(merged->ID, u" g1 @ m1 ");
    EXPECT_EQ(merged->ImageIdx, kImageGrid);
}

TEST(MergeBaseAttributesTest, AttributesRuleOutPartsByPosition) {
    const Attributes baseTabs = {{u"tab1-curl"_qs, u"p1"_qs}, {u"tab2-curl"_qs, u"p2"_qs},
                                 {u"tab3-curl"_qs, u"p3"_qs}, {u"tab4-curl"_qs, u"p4"_qs},
                                 {u"tab5-curl"_qs, u"p5"_qs}, {u"tab6-curl"_qs, u"p6"_qs}};
    const struct {
        Attributes baseExtra;
        Attributes parsedExtra;
        QStringList kept;
    } cases[] = {
        {{}, {}, {u"p1"_qs, u"p2"_qs, u"p3"_qs, u"p4"_qs, u"p5"_qs, u"p6"_qs}},
        {{{u"hasmanageuserperm"_qs, u"1"_qs}},
         {},
         {u"p1"_qs, u"p3"_qs, u"p4"_qs, u"p5"_qs, u"p6"_qs}},
        {{{u"fe"_qs, u""_qs}}, {}, {u"p1"_qs, u"p2"_qs, u"p4"_qs, u"p5"_qs, u"p6"_qs}},
        {{}, {{u"remote"_qs, u"1"_qs}}, {u"p1"_qs, u"p2"_qs, u"p3"_qs, u"p4"_qs}},
        {{}, {{u"allgroupaccess"_qs, u"1"_qs}}, {u"p1"_qs, u"p2"_qs, u"p3"_qs, u"p4"_qs, u"p5"_qs}},
    };
    // On the template, hasmanageuserperm drops the second part, and fe drops the third even with
    // an empty value. On the parsed item, remote drops the fifth and sixth, and allgroupaccess
    // drops the sixth.
    for (const auto& c : cases) {
        Attributes baseAttributes = baseTabs;
        baseAttributes.insert(baseAttributes.end(), c.baseExtra.begin(), c.baseExtra.end());
        Attributes parsedAttributes = {{u"label"_qs, u"n"_qs}};
        parsedAttributes.insert(parsedAttributes.end(), c.parsedExtra.begin(), c.parsedExtra.end());
        const auto merged = MergeBaseAttributes(*parse(baseAttributes), *parse(parsedAttributes));
        QStringList kept;
        for (int i = 0; i < merged->Parts.Count(); ++i) {
            kept << merged->Parts.GetNameAt(i);
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(MergeBaseAttributesTest, ParsedValuesWinOnlyWhenSet) {
    const auto base = parse({{u"id"_qs, u"base"_qs},
                             {u"tree-url"_qs, u"/base"_qs},
                             {u"help-url"_qs, u"/help"_qs},
                             {u"menu"_qs, u"BaseMenu"_qs},
                             {u"icon"_qs, u"log"_qs},
                             {u"count"_qs, u"4"_qs}});
    const auto parsed = parse({{u"label"_qs, u"n"_qs}, {u"menu"_qs, u"Own.menu"_qs}});
    const auto merged = MergeBaseAttributes(*base, *parsed);
    // The parsed item sets no ID, tree URL, icon or count, so the template's values remain. Its
    // menu is set and replaces BaseMenu.
    EXPECT_EQ(merged->ID, u"base");
    EXPECT_EQ(merged->TreeURL, u"/base");
    EXPECT_EQ(merged->ImageIdx, 9);
    EXPECT_EQ(merged->Count, 4);
    EXPECT_EQ(merged->GetMenuName(), u"Own");
    // Help and hover texts always come from the element itself.
    EXPECT_EQ(merged->GetHelpURL(), u"");
    EXPECT_EQ(merged->Attributes.GetValue(u"label"_qs), u"n");
}

}  // namespace
