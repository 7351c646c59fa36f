// A row of cells goes through the grid pipe as one group event, which must
// stand for exactly the events it replaces: whatever the writer is given,
// a reader that replays groups as events sees what a writer without groups
// would have written, and a reader that takes groups finds the same events
// in them.

#include "net/grideventdecoder.h"
#include "net/grideventwriter.h"
#include "support/recordingnetreceiver.h"

#include <numeric>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

// One call of the writer.
struct WriterCall {
    enum Kind { kStart, kEnd, kEndWithAttributes, kFlush } kind;
    QString name;
    QString text;
    QString parent;
    Pairs attributes;
};

WriterCall start(const QString& name, const QString& parent, Pairs attributes = {}) {
    return {WriterCall::kStart, name, {}, parent, std::move(attributes)};
}
WriterCall end(const QString& name, const QString& text, const QString& parent) {
    return {WriterCall::kEnd, name, text, parent, {}};
}
WriterCall flush() {
    return {WriterCall::kFlush, {}, {}, {}, {}};
}

void append(std::vector<WriterCall>& calls, const std::vector<WriterCall>& more) {
    calls.insert(calls.end(), more.begin(), more.end());
}

// A row element of `texts.size()` cells.
std::vector<WriterCall> row(const QString& name, const std::vector<QString>& texts,
                            Pairs attributes = {}) {
    std::vector<WriterCall> calls{start(name, u"data"_qs, std::move(attributes))};
    for (const QString& text : texts) {
        append(calls, {start(u"c"_qs, name), end(u"c"_qs, text, name)});
    }
    calls.push_back(end(name, {}, u"data"_qs));
    return calls;
}

// What a writer without groups writes: every call an event, an end
// repeating the attributes of the latest start unless it brings its own.
std::vector<RecordedGridEvent> plainEventsOf(const std::vector<WriterCall>& calls) {
    std::vector<RecordedGridEvent> events;
    Pairs latest;
    for (const WriterCall& call : calls) {
        switch (call.kind) {
            case WriterCall::kStart:
                events.push_back({0, call.name, {}, call.parent, call.attributes});
                latest = call.attributes;
                break;
            case WriterCall::kEnd:
                events.push_back({1, call.name, call.text, call.parent, latest});
                break;
            case WriterCall::kEndWithAttributes:
                events.push_back({1, call.name, call.text, call.parent, call.attributes});
                break;
            case WriterCall::kFlush:
                break;
        }
    }
    return events;
}

// Takes every group and records the events it stands for, as documented.
class GroupTakingSink : public RecordingGridSink {
public:
    bool TakesGroup(const CGridEvent&) const override { return true; }
    void OnGridEvent(const CGridEvent& event) override {
        if (event.kind != CGridEvent::kGroup) {
            RecordingGridSink::OnGridEvent(event);
            return;
        }
        ++groups;
        RecordedGridEvent head = RecordedGridEvent::From(event);
        head.kind = 0;
        head.text.clear();
        events.push_back(head);
        for (const QStringView text : event.childTexts) {
            const QString name = event.childName.toString();
            const QString parent = event.childParent.toString();
            events.push_back({0, name, {}, parent, {}});
            events.push_back({1, name, text.toString(), parent, {}});
        }
        events.push_back({1, head.name, event.text.toString(), head.parent, {}});
    }
    int groups = 0;
};

// The attribute pairs as expat hands them over, ended by a null.
class ExpatAttributes {
public:
    explicit ExpatAttributes(const Pairs& pairs) {
        for (const auto& [name, value] : pairs) {
            m_texts.push_back(name);
            m_texts.push_back(value);
        }
        for (const QString& text : m_texts) {
            m_pointers.push_back(reinterpret_cast<const char16_t*>(text.utf16()));
        }
        m_pointers.push_back(nullptr);
    }
    const char16_t* const* get() const { return m_pointers.data(); }

private:
    std::vector<QString> m_texts;
    std::vector<const char16_t*> m_pointers;
};

CGridAttributeBlock blockOf(const Pairs& pairs) {
    CGridAttributeBlock block;
    for (const auto& [name, value] : pairs) {
        block.Add(name, value);
    }
    return block;
}

// The stream the writer makes of the calls, starts given as expat gives
// them or as attribute blocks.
QByteArray streamOf(const std::vector<WriterCall>& calls, bool expatAttributes) {
    CGridEventWriter writer;
    EXPECT_TRUE(writer.Open());
    CNamedPipe client = writer.TakeClientEnd();
    std::vector<QByteArray> blocks;
    for (const WriterCall& call : calls) {
        switch (call.kind) {
            case WriterCall::kStart:
                if (expatAttributes) {
                    writer.WriteStart(call.name, call.parent,
                                      ExpatAttributes(call.attributes).get());
                } else {
                    writer.WriteStart(call.name, call.parent, blockOf(call.attributes));
                }
                break;
            case WriterCall::kEnd:
                writer.WriteEnd(call.name, call.text, call.parent);
                break;
            case WriterCall::kEndWithAttributes:
                writer.WriteEnd(call.name, call.text, call.parent, blockOf(call.attributes));
                break;
            case WriterCall::kFlush:
                EXPECT_TRUE(writer.Flush());
                break;
        }
        // Blocks are taken as they come, or the queue would fill.
        client.ReadBlocks(blocks);
    }
    writer.Close();
    while (client.ReadBlocks(blocks)) {
    }
    return std::accumulate(blocks.begin(), blocks.end(), QByteArray());
}

struct GroupCase {
    const char* name;
    std::vector<WriterCall> calls;
    int groups;  // that a reader taking groups meets
};

std::vector<WriterCall> grid(const std::vector<std::vector<WriterCall>>& rows) {
    std::vector<WriterCall> calls{start(u"grid"_qs, {}, {{u"pid"_qs, u"7"_qs}}),
                                  start(u"data"_qs, u"grid"_qs)};
    for (const auto& each : rows) {
        append(calls, each);
    }
    append(calls, {end(u"data"_qs, {}, u"grid"_qs), end(u"grid"_qs, {}, {})});
    return calls;
}

std::vector<GroupCase> groupCases() {
    std::vector<GroupCase> cases;
    cases.push_back({"RowsOfCells",
                     grid({row(u"r"_qs, {u"a"_qs, u""_qs, u"Ethernet0/17"_qs}),
                           row(u"r"_qs, {u"b"_qs, u"x y"_qs, u"\u4e2d\u6587"_qs}),
                           row(u"r"_qs, {u"caf\u00e9"_qs, u"\u00ff"_qs, u"x\u00a0y"_qs})}),
                     3});
    cases.push_back({"RowsWithAttributes",
                     grid({row(u"row"_qs, {u"1"_qs, u"2"_qs}, {{u"property"_qs, u"warning"_qs}}),
                           row(u"row"_qs, {u"3"_qs}, {{u"property"_qs, u"error"_qs}})}),
                     2});
    std::vector<QString> lengths;
    for (int length = 0; length <= 40; ++length) {
        lengths.push_back(QString(length, QChar(u'a' + length % 26)));
    }
    cases.push_back({"TextsOfEveryLength", grid({row(u"r"_qs, lengths)}), 1});
    // No group: a cell with attributes, cells of two names, and a cell that
    // holds an element, which is a group of its own.
    cases.push_back(
        {"ACellWithAttributes",
         grid({{start(u"r"_qs, u"data"_qs), start(u"c"_qs, u"r"_qs), end(u"c"_qs, u"1"_qs, u"r"_qs),
                start(u"c"_qs, u"r"_qs, {{u"id"_qs, u"2"_qs}}), end(u"c"_qs, u"2"_qs, u"r"_qs),
                end(u"r"_qs, {}, u"data"_qs)}}),
         0});
    cases.push_back(
        {"CellsOfTwoNames",
         grid({{start(u"r"_qs, u"data"_qs), start(u"c"_qs, u"r"_qs), end(u"c"_qs, u"1"_qs, u"r"_qs),
                start(u"td"_qs, u"r"_qs), end(u"td"_qs, u"2"_qs, u"r"_qs), start(u"c"_qs, u"r"_qs),
                end(u"c"_qs, u"3"_qs, u"r"_qs), end(u"r"_qs, {}, u"data"_qs)}}),
         0});
    cases.push_back(
        {"ACellWithAChild",
         grid({{start(u"r"_qs, u"data"_qs), start(u"c"_qs, u"r"_qs), end(u"c"_qs, u"1"_qs, u"r"_qs),
                start(u"c"_qs, u"r"_qs), start(u"b"_qs, u"c"_qs), end(u"b"_qs, u"bold"_qs, u"c"_qs),
                start(u"b"_qs, u"c"_qs), end(u"b"_qs, u"more"_qs, u"c"_qs),
                end(u"c"_qs, {}, u"r"_qs), end(u"r"_qs, {}, u"data"_qs)}}),
         1});
    cases.push_back({"AnEndWithAttributesOfItsOwn",
                     grid({{start(u"r"_qs, u"data"_qs),
                            start(u"c"_qs, u"r"_qs),
                            {WriterCall::kEndWithAttributes, u"c"_qs, u"1"_qs, u"r"_qs,
                             Pairs{{u"k"_qs, u"v"_qs}}},
                            end(u"r"_qs, {}, u"data"_qs)}}),
                     0});
    // Flushes at every point of a row: a row being filled stays behind.
    std::vector<WriterCall> flushed;
    for (const WriterCall& call : row(u"r"_qs, {u"a"_qs, u"b"_qs})) {
        flushed.push_back(call);
        flushed.push_back(flush());
    }
    cases.push_back({"FlushesBetweenTheCalls", grid({flushed, row(u"r"_qs, {u"c"_qs})}), 2});
    // More cells than a group holds go out as events.
    cases.push_back({"ARowLargerThanAGroup",
                     grid({row(u"r"_qs, std::vector<QString>(5000, QString(40, u'x'))),
                           row(u"r"_qs, {u"after"_qs})}),
                     1});
    // Texts of an odd count of bytes are padded in the group, and unpadded
    // when it goes out as events.
    cases.push_back({"ARowOfOddTextsLargerThanAGroup",
                     grid({row(u"r"_qs, std::vector<QString>(5000, QString(41, u'y'))),
                           row(u"r"_qs, {u"odd"_qs})}),
                     1});
    return cases;
}

void PrintTo(const GroupCase& groupCase, std::ostream* out) {
    *out << groupCase.name;
}

class GridGroupTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GridGroupTest, GroupsStandForTheEventsTheyReplace) {
    const std::vector<RecordedGridEvent> expected = plainEventsOf(GetParam().calls);
    for (const bool expatAttributes : {true, false}) {
        const QByteArray stream = streamOf(GetParam().calls, expatAttributes);
        RecordingGridSink replayed;
        CGridEventDecoder replaying;
        EXPECT_TRUE(replaying.Feed(stream, replayed));
        EXPECT_EQ(replayed.events, expected)
            << "attributes as expat gives them: " << expatAttributes;
        GroupTakingSink taking;
        CGridEventDecoder decoder;
        EXPECT_TRUE(decoder.Feed(stream, taking));
        EXPECT_EQ(taking.events, expected);
        EXPECT_EQ(taking.groups, GetParam().groups);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, GridGroupTest, ::testing::ValuesIn(groupCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A reply that breaks off inside a row keeps the events its calls made
// before the failure, as they would be without groups.
TEST(GridGroup, AFailureInsideARowKeepsItsEventsSoFar) {
    CGridEventWriter writer;
    ASSERT_TRUE(writer.Open());
    CNamedPipe client = writer.TakeClientEnd();
    const ExpatAttributes none({});
    writer.WriteStart(u"r", u"data", none.get());
    writer.WriteStart(u"c", u"r", none.get());
    writer.WriteEnd(u"c", u"1", u"r");
    writer.WriteStart(u"c", u"r", none.get());
    writer.WriteFailure(u"cut");
    writer.Close();
    std::vector<QByteArray> blocks;
    while (client.ReadBlocks(blocks)) {
    }
    RecordingGridSink sink;
    CGridEventDecoder decoder;
    EXPECT_TRUE(decoder.Feed(std::accumulate(blocks.begin(), blocks.end(), QByteArray()), sink));
    EXPECT_THAT(sink.events, ::testing::ElementsAre(
                                 RecordedGridEvent{0, u"r"_qs, {}, u"data"_qs, {}},
                                 RecordedGridEvent{0, u"c"_qs, {}, u"r"_qs, {}},
                                 RecordedGridEvent{1, u"c"_qs, u"1"_qs, u"r"_qs, {}},
                                 RecordedGridEvent{0, u"c"_qs, {}, u"r"_qs, {}},
                                 RecordedGridEvent{CGridEvent::kFailed, {}, u"cut"_qs, {}, {}}));
}

}  // namespace
