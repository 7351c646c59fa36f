// "Select Fields" under real X input (xdotool): a field picked and added
// with clicks, another added by double-clicking it, and a screenshot of the
// dialog kept beside the test.

#include "fieldchooserfixture.h"
#include "support/eventloopwait.h"
#include "support/xinput.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

namespace {

TEST_F(FieldChooserTest, RealClicksAddFieldsAndTheDialogIsKeptAsAScreenshot) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    loadMainGrid();
    CFieldChooserDialog& chooser = start();
    // Raising and activating the dialog before any click makes sure the real X clicks land on it
    // and not on the main grid's window.
    chooser.raise();
    chooser.activateWindow();
    ASSERT_TRUE(waitForWindowActive(&chooser));
    QListWidget& available = *chooser.AvailableList();
    // Turns a label into a global screen point: the item's centre in viewport coordinates, mapped
    // out, because clickAt presses at global positions.
    const auto itemAt = [&](const QString& label) {
        QListWidgetItem* item = available.findItems(label, Qt::MatchExactly).value(0);
        return available.viewport()->mapToGlobal(available.visualItemRect(item).center());
    };

    ASSERT_TRUE(clickAt(itemAt(u"Charlie"_qs)));
    // X delivers the click asynchronously, so the event loop is polled for up to 5000 ms until
    // picking Charlie has enabled Add.
    ASSERT_TRUE(waitInEventLoop([&] { return chooser.AddButton()->isEnabled(); }, 5000));
    EXPECT_EQ(chooser.DescriptionLabel()->text(), u"The third field");
    ASSERT_TRUE(clickAt(chooser.AddButton()->mapToGlobal(chooser.AddButton()->rect().center())));
    // The chosen list starts with Bravo and Alpha, since Gone has vanished and Delta is hidden, so
    // one added field makes three.
    ASSERT_TRUE(waitInEventLoop([&] { return chooser.ChosenList()->count() == 3; }, 5000));

    // The second argument gives two clicks, a double-click on Echo, which adds it without the Add
    // button.
    ASSERT_TRUE(clickAt(itemAt(u"Echo"_qs), 2));
    ASSERT_TRUE(waitInEventLoop([&] { return chooser.ChosenList()->count() == 4; }, 5000));
    EXPECT_EQ(listTexts(*chooser.ChosenList()),
              (QStringList{u"Bravo"_qs, u"Alpha"_qs, u"Charlie"_qs, u"Echo"_qs}));
    EXPECT_TRUE(chooser.MoveUpButton()->isEnabled());
    EXPECT_FALSE(chooser.MoveDownButton()->isEnabled());

    // Pending paints are handled first, so the grabbed image shows the dialog's final lists.
    QCoreApplication::processEvents();
    const QImage shot = chooser.screen()->grabWindow(chooser.winId()).toImage();
    const QString path = QCoreApplication::applicationDirPath() + "/fieldchooser.png";
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

}  // namespace
