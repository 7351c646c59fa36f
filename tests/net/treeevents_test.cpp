/*
 * Tests the path of a tree reply from XML to events. CTreeStreamParser reads a reply, either as
 * UTF-8 bytes fed in pieces or as UTF-16 text. It drives a CTreeEventWriter, which packs start,
 * attribute, end, complete and failure events into byte blocks handed to a callback.
 * DescribeTreeEvents turns blocks back into strings such as "<name attr=value>" and "</name>text"
 * for comparison. eventsOfBytes and eventsOfText collect and describe a reply's blocks. Setting
 * the fixture's services.cancelFlag stops the parsers. The last test sends the events through a
 * CTreeReplyWriter pipe to a CTreeEventReader and its sink on the event loop.
 */
#include "net/treeevents.h"
#include "net/treeeventreader.h"
#include "net/treereplywriter.h"
#include "net/treestreamparser.h"
#include "net/wirexmlreader.h"
#include "support/eventloopwait.h"
#include "support/recordingnetreceiver.h"
#include "support/recordingwireservices.h"

#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace {

using ::testing::ElementsAre;
using Events = std::vector<QString>;

// The events of a reply's bytes fed in pieces cut at the given places.
Events eventsOfBytes(const QByteArray& bytes, const std::vector<qsizetype>& cuts = {}) {
    // The callback keeps each block the writer hands over and returns true to accept it.
    std::vector<QByteArray> blocks;
    CTreeEventWriter writer([&blocks](QByteArray block) {
        blocks.push_back(std::move(block));
        return true;
    });
    CTreeStreamParser parser(CTreeStreamParser::Input::Utf8Bytes, writer);
    // cuts are ascending offsets: each feeds bytes [at, cut) as not last, and the final Feed
    // passes the rest marked last. For example, cuts {3} on "<t/>" feed "<t/" and then ">".
    qsizetype at = 0;
    for (const qsizetype cut : cuts) {
        parser.Feed(bytes.constData() + at, cut - at, false);
        at = cut;
    }
    parser.Feed(bytes.constData() + at, bytes.size() - at, true);
    // Flush hands over a partly filled last block, which would otherwise stay in the writer.
    writer.Flush();
    return DescribeTreeEvents(blocks);
}

Events eventsOfText(const QString& text) {
    std::vector<QByteArray> blocks;
    CTreeEventWriter writer([&blocks](QByteArray block) {
        blocks.push_back(std::move(block));
        return true;
    });
    CTreeStreamParser parser(CTreeStreamParser::Input::Utf16Text, writer);
    // Text input is fed whole in one call, marked last.
    parser.Feed(text, true);
    return DescribeTreeEvents(blocks);
}

class TreeEventsTest : public ::testing::Test {
protected:
    RecordingWireServices services;
};

// What the events carry is what the XML reader hands its handlers.
TEST_F(TreeEventsTest, EventsCarryWhatTheReaderGivesItsHandlers) {
    const struct {
        const char* what;
        QByteArray reply;
        Events events;
    } cases[] = {
        {"attribute names lowered, element names as written",
         "<Tree><Item Label='A' TREE-URL='/x'/></Tree>",
         {u"<Tree>"_qs, u"<Item label=A tree-url=/x>"_qs, u"</Item>"_qs, u"</Tree>"_qs,
          u"complete"_qs}},
        {"names that meet once lowered keep the first place and the later value",
         "<t><i Label='a' x='1' label='b'/></t>",
         {u"<t>"_qs, u"<i label=b x=1>"_qs, u"</i>"_qs, u"</t>"_qs, u"complete"_qs}},
        {"an element's own text, trimmed, before its first child",
         "<a> x <b>  y </b>z</a>",
         {u"<a>"_qs, u"<b>"_qs, u"</b>y"_qs, u"</a>"_qs, u"complete"_qs}},
        {"white space and a declaration before the document",
         "\xEF\xBB\xBF \r\n <?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<t a='\xC3\xA9'/>",
         {u"<t a=\u00e9>"_qs, u"</t>"_qs, u"complete"_qs}},
        {"of a SOAP envelope only its body's inside",
         "<SOAP:Envelope><SOAP:Header><message>no</message></SOAP:Header><SOAP:Body>"
         "<tree><item label='in'/></tree></SOAP:Body><after/></SOAP:Envelope>",
         {u"<tree>"_qs, u"<item label=in>"_qs, u"</item>"_qs, u"</tree>"_qs, u"complete"_qs}},
    };
    // In the mixed-content case only <b>'s end carries text, "y" trimmed; <a>'s end carries none.
    // In the SOAP case the header and the element after the body give no events.
    for (const auto& c : cases) {
        EXPECT_EQ(eventsOfBytes(c.reply), c.events) << c.what;
    }
    // The UTF-16 path gives the same form of events, here with a character outside Latin-1.
    EXPECT_THAT(eventsOfText(u"<t a='\u20ac'>x</t>"_qs),
                ElementsAre(u"<t a=\u20ac>"_qs, u"</t>x"_qs, u"complete"_qs));
}

// A reply arrives in pieces cut anywhere, inside a tag, a character or the
// byte order mark; each way of cutting it reads to the same events.
TEST_F(TreeEventsTest, AReplyCutAtEveryByteReadsTheSame) {
    // The first reply mixes 2-, 3- and 4-byte UTF-8 characters and an entity, so cuts fall inside
    // characters. The second starts with a byte order mark, white space and a declaration.
    const QByteArray replies[] = {
        QString(u"<tree pid='7'><item label='A\u00e9\u20ac\U0001F600' "
                u"tree-url='/a?x=1&amp;y=2'>t</item><folder label='F'>"
                u"<item label='B'/></folder></tree>"_qs)
            .toUtf8(),
        "\xEF\xBB\xBF \r\n<?xml version='1.0'?>\n<t a='b'/>\n",
    };
    for (const QByteArray& reply : replies) {
        const Events whole = eventsOfBytes(reply);
        ASSERT_EQ(whole.back(), u"complete") << reply.toStdString();
        std::vector<qsizetype> everyByte;
        // Each cut position is tried alone, then all of them together, so that every piece is one
        // byte.
        for (qsizetype cut = 1; cut < reply.size(); ++cut) {
            EXPECT_EQ(eventsOfBytes(reply, {cut}), whole) << cut;
            everyByte.push_back(cut);
        }
        EXPECT_EQ(eventsOfBytes(reply, everyByte), whole);
    }
}

TEST_F(TreeEventsTest, AReplyThatCannotBeReadEndsInAFailure) {
    const struct {
        const char* what;
        QByteArray reply;
        Events firstEvents;
    } cases[] = {
        {"malformed", "<t><i></t>", {u"<t>"_qs, u"<i>"_qs}},
        {"junk after the end", "<t/><junk/>", {u"<t>"_qs, u"</t>"_qs}},
        {"cut short", "<t><i/>", {u"<t>"_qs, u"<i>"_qs, u"</i>"_qs}},
        {"not UTF-8", "<t a='\xff'/>", {}},
        {"empty", "", {}},
    };
    // firstEvents are the events emitted before the failure. The non-UTF-8 and empty replies fail
    // before any event.
    for (const auto& c : cases) {
        Events events = eventsOfBytes(c.reply);
        ASSERT_FALSE(events.empty()) << c.what;
        EXPECT_TRUE(events.back().startsWith(u"failure: ")) << c.what;
        events.pop_back();
        EXPECT_EQ(events, c.firstEvents) << c.what;
    }

    QByteArray nested;
    // The loop runs kMaxElementDepth + 1 times, one <a> more than allowed, and the failure names
    // the element that went past the limit.
    for (std::size_t depth = 0; depth <= CWireXmlReader::kMaxElementDepth; ++depth) {
        nested += "<a>";
    }
    const Events deep = eventsOfBytes(nested);
    EXPECT_EQ(deep.back(), u"failure: elements nested more than 256 deep at <a>");
}

// A stopped parse is no refused document: no failure follows, and no
// complete event either.
TEST_F(TreeEventsTest, TheCancelFlagStopsTheParseWithoutAFailure) {
    // With the flag raised before the parse there are no events at all: no start, no failure, no
    // complete.
    services.cancelFlag = 1;
    EXPECT_THAT(eventsOfBytes("<t><i/></t>"), ::testing::IsEmpty());
}

// A stop raised between two pieces is seen at the next one, whatever it
// holds: a long text, or a few elements, where the parse would look only
// every few hundred elements.
TEST_F(TreeEventsTest, AStopBetweenTwoPiecesIsSeenAtTheNext) {
    std::atomic<bool> abort{false};
    const struct {
        const char* name;
        QByteArray second;
        std::function<void()> stop;
    } cases[] = {
        {"a long text, the cancel flag", QByteArray(100000, 'x') + "</i>",
         [&] { services.cancelFlag = 1; }},
        {"a few elements, the cancel flag", "</i><i label='2'/><i label='3'/>",
         [&] { services.cancelFlag = 1; }},
        {"a long text, the abort flag", QByteArray(100000, 'x') + "</i>", [&] { abort = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.cancelFlag = 0;
        abort = false;
        std::vector<QByteArray> blocks;
        CTreeEventWriter writer([&blocks](QByteArray block) {
            blocks.push_back(std::move(block));
            return true;
        });
        CTreeStreamParser parser(CTreeStreamParser::Input::Utf8Bytes, writer);
        parser.SetAbortFlag(&abort);
        const QByteArray first = "<t><i label='1'>";
        // The first piece parses without a stop, so Feed returns true and emits <t> and the start
        // of <i>.
        ASSERT_TRUE(parser.Feed(first.constData(), first.size(), false));
        EXPECT_FALSE(parser.StopAsked());
        c.stop();
        // StopAsked reads the flags directly, so a feeder can check it between pieces without
        // feeding.
        EXPECT_TRUE(parser.StopAsked()) << "a feeder waiting for its next piece sees it";
        // Both later Feeds return false and add nothing. Only the events of the first piece
        // remain, with no end for <i> or <t>.
        EXPECT_FALSE(parser.Feed(c.second.constData(), c.second.size(), false));
        EXPECT_FALSE(parser.Feed("</t>", 4, true));
        writer.Flush();
        EXPECT_THAT(DescribeTreeEvents(blocks), ElementsAre(u"<t>"_qs, u"<i label=1>"_qs));
    }
}

// Events go in blocks of about kBlockBytes, each whole in its block; a block
// whose bytes are not events ends its reading without reading past it.
TEST_F(TreeEventsTest, BlocksHoldWholeEventsAndADamagedOneStops) {
    std::vector<QByteArray> blocks;
    CTreeEventWriter writer([&blocks](QByteArray block) {
        blocks.push_back(std::move(block));
        return true;
    });
    const QString value(1000, u'v');
    constexpr int kItems = 400;
    // 400 items, each with a 1000-character label, so the events span several blocks.
    for (int i = 0; i < kItems; ++i) {
        writer.Start(u"item", 1);
        writer.Attribute(u"label", value);
        writer.End(u"item", {});
    }
    writer.Complete();
    ASSERT_GT(blocks.size(), 2u);
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        EXPECT_GE(blocks[i].size(), CTreeEventWriter::kBlockBytes);
        // A block may pass kBlockBytes by about one event carrying the value, with 64 bytes of
        // slack.
        EXPECT_LT(blocks[i].size(), CTreeEventWriter::kBlockBytes + 2 * value.size() + 64);
    }
    const Events events = DescribeTreeEvents(blocks);
    // 400 starts plus 400 ends plus complete make 801 events.
    ASSERT_EQ(events.size(), 2u * kItems + 1);
    EXPECT_EQ(events[0], u"<item label="_qs + value + u'>');

    // A start event whose attribute runs past the block's end.
    const QByteArray cut = blocks[0].left(blocks[0].indexOf('v') + 10);
    EXPECT_THAT(DescribeTreeEvents({cut}), ElementsAre(u"damaged"_qs));
    // A two-byte block that is not a whole event is likewise reported as damaged.
    EXPECT_THAT(DescribeTreeEvents({QByteArray("\x09\x00", 2)}), ElementsAre(u"damaged"_qs));
    // A start event that claims 2^31 attributes, 2^32 texts, and holds none.
    const QByteArray tooMany(
        "\x01\x00"
        "\x00\x00\x00\x00"
        "\x00\x00\x00\x80",
        10);
    // Counts larger than the bytes that follow also give "damaged" and nothing else.
    EXPECT_THAT(DescribeTreeEvents({tooMany}), ElementsAre(u"damaged"_qs));
}

// Through the tree pipe: what a write completed reaches the reader before
// the rest of the reply comes.
TEST_F(TreeEventsTest, TheReaderGetsEachWritesEventsAtOnce) {
    struct Sink : ITreeEventSink {
        // Moves each block out and clears arrived, so the reader's vector is empty when the call
        // returns.
        void OnTreeBlocks(std::vector<QByteArray>& arrived) override {
            for (QByteArray& block : arrived) {
                blocks.push_back(std::move(block));
            }
            arrived.clear();
        }
        void OnTreeStreamEnd() override { ended = true; }
        std::vector<QByteArray> blocks;
        bool ended = false;
    } sink;
    CTreeReplyWriter writer;
    CTreeEventReader reader(sink);
    // The pipe is opened, its client end is attached to the reader, and only then does the writer
    // connect.
    ASSERT_TRUE(writer.Open());
    reader.Attach(writer.TakeClientEnd());
    ASSERT_TRUE(writer.Connect());
    // The cut falls inside the second item's attribute, so only the three finished events may
    // arrive before more bytes are written.
    const QByteArray first = "<tree><item label='First'/><item label='Sec";
    ASSERT_TRUE(writer.Write(first.constData(), first.size()));
    ASSERT_TRUE(waitInEventLoop([&] { return DescribeTreeEvents(sink.blocks).size() == 3; }));
    EXPECT_THAT(DescribeTreeEvents(sink.blocks),
                ElementsAre(u"<tree>"_qs, u"<item label=First>"_qs, u"</item>"_qs));
    const QByteArray rest = "ond'/></tree>";
    ASSERT_TRUE(writer.Write(rest.constData(), rest.size()));
    // Finish ends the parse, which adds complete. Close ends the pipe, which brings
    // OnTreeStreamEnd, after which the reader reports it is no longer reading.
    writer.Finish();
    writer.Close();
    ASSERT_TRUE(waitInEventLoop([&] { return sink.ended; }));
    EXPECT_THAT(
        DescribeTreeEvents(sink.blocks),
        ElementsAre(u"<tree>"_qs, u"<item label=First>"_qs, u"</item>"_qs,
                    u"<item label=Second>"_qs, u"</item>"_qs, u"</tree>"_qs, u"complete"_qs));
    EXPECT_FALSE(reader.IsReading());
}

}  // namespace
