/*
 * Tests three settings helpers. TranslateFileFilter turns a pipe-separated filter into Qt's
 * ";;"-separated form. PromptForFile is driven through a real QFileDialog. RunOnUiThread either
 * calls the work directly, refuses it, or hands it to an installed runner. The dialog tests depend
 * on order: answerNextDialog queues its answer before PromptForFile opens the modal dialog, so the
 * answer runs inside that dialog's own event loop.
 */
#include "settings/promptforfile.h"
#include "settings/uithreadcall.h"

#include "support/temphome.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(FileFilter, TranslatesToQtSyntax) {
    // The cases show the rules: "*.*" becomes "*", the blank after ";" is dropped, a description's
    // own parentheses are replaced by the patterns, a description with no pattern gets "(*)",
    // trailing "||" adds nothing, and empty stays empty.
    const std::pair<QString, QString> cases[] = {
        {u"World View Files (*.zwv)|*.zwv|All Files (*.*)|*.*||"_qs,
         u"World View Files (*.zwv);;All Files (*)"_qs},
        {u"Scripts|*.curl;*.txt||"_qs, u"Scripts (*.curl *.txt)"_qs},
        {u"Pages (html)|*.htm; *.html"_qs, u"Pages (*.htm *.html)"_qs},
        {u"Broken|"_qs, u"Broken (*)"_qs},
        {u""_qs, u""_qs},
    };
    for (const auto& [windows, qt] : cases) {
        EXPECT_EQ(TranslateFileFilter(windows), qt) << windows.toStdString();
    }
}

class PromptForFileTest : public TempHomeTest {
protected:
    // Answers the next file dialog with the name, or cancels it for an empty
    // one; the dialog's title goes to `title` when given.
    static void answerNextDialog(const QString& name, QString* title = nullptr) {
        // A zero-delay timer fires only once the event loop runs, which here is the modal dialog's
        // loop, so the dialog already exists. An ASSERT in the lambda only returns from the lambda
        // and does not end the test.
        QTimer::singleShot(0, [name, title] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (title != nullptr) {
                *title = dialog->windowTitle();
            }
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(name);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
};

TEST_F(PromptForFileTest, ReturnsTheChosenPathOrNothing) {
    const QString existing = writeFile(u"views/a.zwv"_qs, "<tree/>");
    QString path = u"unchanged"_qs;
    // The filter is given but the dialog is answered with an existing file, and its full path
    // comes back.
    answerNextDialog(existing);
    EXPECT_TRUE(
        PromptForFile(true, path, {}, u"zwv"_qs, u"World View (*.zwv)|*.zwv||"_qs, nullptr));
    EXPECT_EQ(path, existing);

    path = u"unchanged"_qs;
    // A cancelled dialog returns false and leaves the caller's path untouched.
    answerNextDialog({});
    EXPECT_FALSE(PromptForFile(false, path, existing, u"zwv"_qs, {}, nullptr));
    EXPECT_EQ(path, u"unchanged"_qs);

    // The extension is given with a leading dot, yet "new" gains only ".zwv", not "..zwv".
    answerNextDialog(root() + u"/views/new"_qs);
    EXPECT_TRUE(PromptForFile(false, path, {}, u".zwv"_qs, u"World View|*.zwv||"_qs, nullptr));
    EXPECT_EQ(path, root() + u"/views/new.zwv"_qs);

    QString title;
    answerNextDialog({}, &title);
    // The optional last argument becomes the dialog's window title.
    EXPECT_FALSE(PromptForFile(false, path, {}, u"lang"_qs, {}, nullptr, u"Create It."_qs));
    EXPECT_EQ(title, u"Create It.");
}

TEST(UiThreadCall, WorkersGoThroughTheInstalledRunner) {
    const UiWork work = [] { return qintptr(42); };
    qintptr result = 0;
    // On the test's main thread the work runs directly and yields 42.
    EXPECT_TRUE(RunOnUiThread(u"test", work, &result));
    EXPECT_EQ(result, 42);

    bool ran = true;
    // From another thread with no runner installed, the call is refused and returns false.
    std::thread([&] { ran = RunOnUiThread(u"test", work, &result); }).join();
    EXPECT_FALSE(ran);

    int runnerCalls = 0;
    // The runner adds 1, so a result of 43 proves the work went through the runner rather than
    // being run directly.
    SetSettingsUiRunner([&runnerCalls](const UiWork& runnerWork, qintptr* runnerResult) {
        ++runnerCalls;
        *runnerResult = runnerWork() + 1;
        return true;
    });
    result = 0;
    std::thread([&] { ran = RunOnUiThread(u"test", work, &result); }).join();
    // The runner is removed before the checks, so no later test inherits it.
    SetSettingsUiRunner({});
    EXPECT_TRUE(ran);
    EXPECT_EQ(runnerCalls, 1);
    EXPECT_EQ(result, 43);
}

}  // namespace
