/*
 * Tests the About dialog against a stub site that supplies the preferences, a fixed module path
 * and the URL trail HTML, and records the playback and login requests it receives as strings in
 * `calls`. SetUp builds, shows and waits for a fresh dialog for each test, and TearDown destroys
 * it before the temporary home is torn down. The tests cover the build, path and compiler texts,
 * toggling the developer area by a right double-click on the icon or a given point, the MenuDebug
 * preference round trip, and the order of closing and logging in.
 */
#include "dialogs/aboutdialog.h"
#include "dialogs/aboutsite.h"
#include "settings/buildstamp.h"
#include "settings/preferences.h"
#include "support/eventloopwait.h"
#include "support/temphome.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// Stub site: all answers are fixed or held in public fields, so tests can read and change them
// directly.
class RecordingAboutSite : public CAboutSite {
public:
    CPreferences& Prefs() override { return prefs; }
    QString ModulePath() override { return QStringLiteral("/opt/quillex/bin/quillex"); }
    QString URLTrailHTML() override { return trail; }
    void ShowPlaybackOptions(QWidget*) override { calls << QStringLiteral("playback"); }
    void LoginAllMatching(const QString& hosts) override {
        calls << QStringLiteral("login(%1)").arg(hosts);
    }

    CPreferences prefs;
    QString trail = QStringLiteral("<small>[001]</small> <a href=\"http://h/one\">one</a><br>");
    // Each overridden action appends one entry, such as "login(lab-)", so a test can compare the
    // whole list for both count and order.
    QStringList calls;
};

class AboutDialogTest : public TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        dialog = std::make_unique<CAboutDialog>(site);
        dialog->show();
        ASSERT_TRUE(waitForWindowExposed(dialog.get()));
    }

    void TearDown() override {
        // The dialog is destroyed first, while the temporary home from TempHomeTest still exists.
        dialog.reset();
        TempHomeTest::TearDown();
    }

    void rightDoubleClick(QWidget* target, QPoint at) {
        QTest::mouseDClick(target, Qt::RightButton, {}, at);
    }

    RecordingAboutSite site;
    std::unique_ptr<CAboutDialog> dialog;
};

TEST_F(AboutDialogTest, ShowsTheBuildWhereItRunsFromAndTheCompiler) {
    EXPECT_TRUE(dialog->BuildText().text().startsWith(ProductVersion() + u'.'));
    EXPECT_TRUE(dialog->BuildText().text().endsWith(QStringLiteral(" [PV=2009]")));
    EXPECT_EQ(dialog->ModulePathText().text(), QStringLiteral("/opt/quillex/bin/quillex"));
    // The compiler line must report the `__VERSION__` string of the compiler that built this test,
    // and no `_MSC_VER` text.
    EXPECT_FALSE(dialog->CompilerText().text().contains(QStringLiteral("_MSC_VER")));
    EXPECT_TRUE(dialog->CompilerText().text().contains(QStringLiteral(__VERSION__)));
    EXPECT_TRUE(dialog->TrailBrowser().toHtml().contains(QStringLiteral("http://h/one")));
}

TEST_F(AboutDialogTest, RightDoubleClickOnTheGlobeTogglesTheDeveloperArea) {
    EXPECT_EQ(dialog->LayoutState(), CAboutDialog::kCollapsed) << "the first layout collapses";
    EXPECT_FALSE(dialog->DeveloperHooksShown());
    // Kept so each toggle below can show that expanding makes the dialog taller and collapsing
    // brings it back.
    const int collapsedHeight = dialog->height();

    // Off the icon, and a left double-click on it, change nothing.
    rightDoubleClick(dialog.get(), QPoint(dialog->width() - 5, 5));
    rightDoubleClick(&dialog->BuildText(), QPoint(2, 2));
    QTest::mouseDClick(&dialog->Icon(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialog->LayoutState(), CAboutDialog::kCollapsed);

    // The icon's bottom-right pixel, showing that the whole icon area takes the gesture and not
    // just its origin.
    const QPoint corner(dialog->Icon().width() - 1, dialog->Icon().height() - 1);
    // Three gestures in a row: expanded, collapsed, expanded, with the hooks and the taller height
    // following each state.
    for (char expected :
         {CAboutDialog::kExpanded, CAboutDialog::kCollapsed, CAboutDialog::kExpanded}) {
        rightDoubleClick(&dialog->Icon(), corner);
        EXPECT_EQ(dialog->LayoutState(), expected);
        EXPECT_EQ(dialog->DeveloperHooksShown(), expected == CAboutDialog::kExpanded);
        EXPECT_EQ(dialog->height() > collapsedHeight, expected == CAboutDialog::kExpanded);
    }

    // A point given from outside counts only on the icon, edges included.
    const QPoint iconOrigin = dialog->Icon().mapToGlobal(QPoint(0, 0));
    // Global points: x = width + 1 past the icon's origin is outside and changes nothing, while x
    // = width, one past the last pixel column, still counts and collapses the area.
    dialog->ToggleDeveloperHooks(iconOrigin + QPoint(dialog->Icon().width() + 1, 0));
    EXPECT_EQ(dialog->LayoutState(), CAboutDialog::kExpanded);
    dialog->ToggleDeveloperHooks(iconOrigin + QPoint(dialog->Icon().width(), 0));
    EXPECT_EQ(dialog->LayoutState(), CAboutDialog::kCollapsed);
}

TEST_F(AboutDialogTest, MenuDebuggingFollowsThePreference) {
    EXPECT_FALSE(dialog->MenuDebugBox().isChecked());
    dialog->MenuDebugBox().click();
    // The default -1 would show that nothing was written; each click stores 1 or 0.
    EXPECT_EQ(site.prefs.GetInt(QStringLiteral("MenuDebug"), -1), 1);
    dialog->MenuDebugBox().click();
    EXPECT_EQ(site.prefs.GetInt(QStringLiteral("MenuDebug"), -1), 0);

    site.prefs.SetInt(QStringLiteral("MenuDebug"), 1);
    // A new dialog must read MenuDebug when it is built, so a stored 1 shows as checked.
    CAboutDialog again(site);
    EXPECT_TRUE(again.MenuDebugBox().isChecked());
}

TEST_F(AboutDialogTest, BeginLoggingClosesTheBoxThenLogsInWithTheHosts) {
    // Opens the developer area so its hosts field and buttons can take input.
    dialog->ToggleDeveloperHooks();
    QTest::keyClicks(&dialog->HostsEdit(), QStringLiteral("lab-"));
    bool closedFirst = false;
    // The flag is true only if no site call had been recorded when the dialog emitted rejected,
    // proving the dialog is rejected before LoginAllMatching runs.
    QObject::connect(dialog.get(), &QDialog::rejected, [&] { closedFirst = site.calls.isEmpty(); });
    QTest::mouseClick(&dialog->BeginLoginButton(), Qt::LeftButton);
    EXPECT_TRUE(closedFirst);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // The typed hosts text reaches the site unchanged.
    EXPECT_EQ(site.calls, QStringList{QStringLiteral("login(lab-)")});

    site.calls.clear();
    // The playback button still reports to the site after the dialog has closed.
    QTest::mouseClick(&dialog->PlaybackButton(), Qt::LeftButton);
    EXPECT_EQ(site.calls, QStringList{QStringLiteral("playback")});
}

}  // namespace
