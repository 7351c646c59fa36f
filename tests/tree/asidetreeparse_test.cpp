// The sources of a whole document (a text, a file's bytes read whole) hand
// it to the parser a piece at a time: a stop that rises while one piece is
// parsed is seen at the next, not at the document's end.

#include "tree/asidetreeparse.h"
#include "support/recordingnetreceiver.h"
#include "support/recordingwireservices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

TEST(AsideSourceTest, AWholeDocumentStopsAtThePieceAfterAStop) {
    RecordingWireServices services;
    // A folder whose label fills the parser's first block of events, then a
    // text of several pieces, then the folder that a stopped parse never
    // reaches: no element between, where the parse would look by itself.
    const QByteArray document = "<tree><root label='W'><folder label='" +
                                QByteArray(CTreeEventWriter::kBlockBytes, 'y') +
                                "'/><folder label='text'>" + QByteArray(3 * kAsidePieceBytes, 'x') +
                                "</folder><folder label='after'/></root></tree>";
    const struct {
        const char* name;
        std::function<CAsideSource()> source;
    } cases[] = {
        {"the bytes of a file", [&] { return Utf8Source(document); }},
        {"a text", [&] { return TextSource(QString::fromUtf8(document)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.cancelFlag = 0;
        // The first block of events goes on, with the first folder's end,
        // while the parse runs: the program's cancel flag rises then.
        std::vector<QByteArray> blocks;
        CTreeEventWriter writer([&](QByteArray block) {
            services.cancelFlag = 1;
            blocks.push_back(std::move(block));
            return true;
        });
        const CAsideSource source = c.source();
        CTreeStreamParser parser(source.input, writer);
        source.feed(parser);
        writer.Flush();
        const std::vector<QString> events = DescribeTreeEvents(blocks);
        ASSERT_FALSE(events.empty());
        EXPECT_NE(events.back(), u"complete"_qs);
        EXPECT_EQ(std::count(events.begin(), events.end(), u"<folder label=after>"_qs), 0);
    }
}

}  // namespace
