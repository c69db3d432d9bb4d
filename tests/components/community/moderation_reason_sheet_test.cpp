/*
 * Opens the moderation reason sheet over a phone-sized window, works it as a user would, and
 * checks what the awaiting caller gets. showCommunityModerationReason returns a task that stays
 * pending while the sheet is open. The tests keep that task, find the sheet among the window's
 * children, and choose, type, confirm or dismiss. Running the task then gives the chosen code with
 * its note, or nothing after a dismissal. The last test checks the label table alone.
 */
#include "components/community/moderation_reason_sheet.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class ModerationReasonSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(390, 760);
        m_window.show();
    }

    // Finds the sheet by type, so it gives null when none is open, and a test that opens several
    // in turn must let the last one go first.
    CommunityModerationReasonSheet *sheet() { return m_window.findChild<CommunityModerationReasonSheet *>(); }

    // Picks the row by object name and not by label, so changes to the wording don't matter. A
    // code with no matching row clicks nothing and leaves the choice as it was.
    static void choose(CommunityModerationReasonSheet *sheet, const QString &code)
    {
        for (QRadioButton *row : sheet->reasonButtons()) {
            if (row->objectName() == QStringLiteral("moderation-reason-") + code)
                row->click();
        }
    }

    QWidget m_window;
};

TEST_F(ModerationReasonSheetTest, ConfirmWaitsForAReasonAndANoteWhenTheReasonIsOther)
{
    // The sheet is already up when this returns, before the task is run, which is why it can be
    // looked up on the next line.
    auto showing = showCommunityModerationReason(&m_window);
    CommunityModerationReasonSheet *open = sheet();
    ASSERT_TRUE(open);
    ASSERT_EQ(open->reasonButtons().size(), 10);
    EXPECT_EQ(open->reasonButtons().front()->text(), QStringLiteral("垃圾广告"));
    EXPECT_EQ(open->reasonButtons().back()->text(), QStringLiteral("其他原因"));

    struct Step {
        const char *what;
        QString code; // empty: nothing chosen
        QString note;
        bool enabled;
        QString noteLabel;
    };
    // The steps share one sheet and build on each other. An empty code leaves the last choice
    // standing, so the two steps without a reason have to come first. The note is set again in
    // every step, which clears what the step before typed.
    const QList<Step> steps {
        { "no reason, no note", {}, {}, false, QStringLiteral("处理说明（选填）") },
        { "no reason whatever the note says", {}, QStringLiteral("说明"), false, QStringLiteral("处理说明（选填）") },
        { "other with a blank note", QStringLiteral("other"), QStringLiteral("  \n "), false,
            QStringLiteral("处理说明（必填）") },
        { "other with a note", QStringLiteral("other"), QStringLiteral("引流到站外"), true,
            QStringLiteral("处理说明（必填）") },
        { "other again without the note", QStringLiteral("other"), {}, false, QStringLiteral("处理说明（必填）") },
        { "spam needs no note", QStringLiteral("spam"), {}, true, QStringLiteral("处理说明（选填）") },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.code.isEmpty())
            choose(open, step.code);
        open->noteField()->setPlainText(step.note);
        EXPECT_EQ(open->confirmButton()->isEnabled(), step.enabled);
        EXPECT_EQ(open->noteLabel()->text(), step.noteLabel);
    }
    open->confirmButton()->click();
    // The result reflects the last step: spam with an empty note, which comes back as no note and
    // not as an empty string.
    EXPECT_EQ(testsupport::runTask(std::move(showing), 1s),
        std::optional<ModerationReasonChoice>(ModerationReasonChoice { QStringLiteral("spam"), std::nullopt }));
}

TEST_F(ModerationReasonSheetTest, TheNoteComesBackTrimmedOrAsNoneWhenBlank)
{
    struct Row {
        QString typed;
        std::optional<QString> returned;
    };
    // Only the ends are trimmed. A note of three spaces has nothing left and comes back as none.
    for (const Row &row : { Row { QStringLiteral("   "), std::nullopt },
             Row { QStringLiteral("  广告链接 \n"), QStringLiteral("广告链接") } }) {
        SCOPED_TRACE(row.typed.toStdString());
        auto showing = showCommunityModerationReason(&m_window);
        choose(sheet(), QStringLiteral("fraud"));
        sheet()->noteField()->setPlainText(row.typed);
        sheet()->confirmButton()->click();
        EXPECT_EQ(testsupport::runTask(std::move(showing), 1s),
            std::optional<ModerationReasonChoice>(ModerationReasonChoice { QStringLiteral("fraud"), row.returned }));
        // Lets the closed sheet go before the next round, where sheet() must find the new one.
        testsupport::drainEvents();
    }
}

TEST_F(ModerationReasonSheetTest, TheNoteStopsAtFiveHundredCharacters)
{
    auto showing = showCommunityModerationReason(&m_window);
    CommunityModerationReasonSheet *open = sheet();
    open->noteField()->setPlainText(QString(500, QChar(u'字')));
    EXPECT_EQ(open->noteCounter()->text(), QStringLiteral("500/500"));
    // Setting the text leaves the cursor at the start; moving it to the end makes the next
    // insertion the 501st character, as when typing on.
    open->noteField()->moveCursor(QTextCursor::End);
    open->noteField()->insertPlainText(QStringLiteral("多"));
    EXPECT_EQ(open->noteField()->toPlainText(), QString(500, QChar(u'字')));
    EXPECT_EQ(open->noteCounter()->text(), QStringLiteral("500/500"));
    // Closes the sheet without a choice so the task can complete; otherwise it would still be
    // waiting when it is run below.
    open->finish(std::nullopt);
    EXPECT_EQ(testsupport::runTask(std::move(showing), 1s), std::nullopt);
}

TEST_F(ModerationReasonSheetTest, DismissingReturnsNothingEvenWithAReasonChosen)
{
    auto showing = showCommunityModerationReason(&m_window);
    choose(sheet(), QStringLiteral("spam"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape must win over the reason already chosen, so the caller can't mistake a dismissal for
    // a confirmation.
    QCoreApplication::sendEvent(sheet(), &escape);
    EXPECT_EQ(testsupport::runTask(std::move(showing), 1s), std::nullopt);
}

TEST_F(ModerationReasonSheetTest, TextsFollowTheActionUnlessGiven)
{
    struct Row {
        ModerationReasonSheetOptions options;
        QString title;
        QString description;
        QString confirm;
    };
    ModerationReasonSheetOptions given;
    given.title = QStringLiteral("移除评论");
    given.description = QStringLiteral("评论将从社区移除。");
    given.confirmLabel = QStringLiteral("确认移除");
    ModerationReasonSheetOptions refer;
    refer.hide = false;
    // Default options mean hiding, hide = false means referring, and given texts replace the
    // defaults. The first two rows share a confirm label, so there only title and description tell
    // the actions apart.
    const QList<Row> rows {
        { ModerationReasonSheetOptions {}, QStringLiteral("临时隐藏并提交平台"),
            QStringLiteral("内容将暂时停止公开展示，由平台审核后决定是否恢复。"), QStringLiteral("确认提交") },
        { refer, QStringLiteral("交由平台判断"), QStringLiteral("内容保持当前状态，由平台作出最终处理。"),
            QStringLiteral("确认提交") },
        { given, QStringLiteral("移除评论"), QStringLiteral("评论将从社区移除。"), QStringLiteral("确认移除") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        auto showing = showCommunityModerationReason(&m_window, row.options);
        CommunityModerationReasonSheet *open = sheet();
        EXPECT_EQ(open->titleLabel()->text(), row.title);
        EXPECT_EQ(open->descriptionLabel()->text(), row.description);
        EXPECT_EQ(open->confirmButton()->text(), row.confirm);
        open->finish(std::nullopt);
        EXPECT_EQ(testsupport::runTask(std::move(showing), 1s), std::nullopt);
        testsupport::drainEvents();
    }
}

TEST(ModerationReasonTableTest, LabelsOnlyTheKnownCodes)
{
    EXPECT_EQ(moderationReasonLabel(QStringLiteral("privacy_violation")), QStringLiteral("侵犯隐私"));
    EXPECT_EQ(moderationReasonLabel(QStringLiteral("platform_policy")), QStringLiteral("违反平台规则"));
    EXPECT_EQ(moderationReasonLabel(QString()), std::nullopt);
    // Codes are matched with their case, so "Spam" is unknown although "spam" is a reason. Unknown
    // and empty codes give no label, and the caller has to handle that.
    EXPECT_EQ(moderationReasonLabel(QStringLiteral("Spam")), std::nullopt);
}

} // namespace
