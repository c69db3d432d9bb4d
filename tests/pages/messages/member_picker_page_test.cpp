#include "pages/messages/member_picker_page.h"

#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/messages/group_invitee_picker_style.h"
#include "components/messages/managed_group_member_delegate.h"
#include "constants/theme/nuvo_css.h"
#include "models/chat/chat_group_member.h"
#include "routes/app_router.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"
#include "viewmodels/messages/member_picker_holder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A holder whose readiness and candidates the test sets; it counts what the page asks of it.
class ScriptedMemberPickerHolder final : public QObject, public MemberPickerHolder {
public:
    Readiness shown = Readiness::loading;
    QString message;
    bool single = false;
    // Members 1 and 2 under "A", 3 under "B".
    bool sectioned = false;
    QString confirmLabel;
    QString hint = QStringLiteral("一行提示");
    MemberPickerTexts::Tone hintTone = MemberPickerTexts::Tone::note;
    QString note;
    // A holder whose "完成" runs a write of its own.
    bool acts = false;
    bool mayConfirm = true;
    bool writing = false;
    bool picks = true;
    // The typed text narrows the loaded members; people in place of members 1 to 3, and more pages after them.
    bool narrows = false;
    QList<ChatGroupMember> people;
    bool more = false;
    int confirms = 0;
    int retries = 0;
    QList<qint64> toggled;

    QObject *holderObject() override { return this; }
    MemberPickerTexts texts() const override
    {
        MemberPickerTexts texts;
        texts.key = QStringLiteral("scripted_member");
        texts.pageName = QStringLiteral("scripted_member_page");
        texts.title = QStringLiteral("挑选成员");
        texts.hint = single ? QString() : hint;
        texts.hintTone = hintTone;
        texts.note = note;
        texts.noteTone = MemberPickerTexts::Tone::warning;
        if (!confirmLabel.isEmpty())
            texts.confirmLabel = confirmLabel;
        texts.noMatch = QStringLiteral("没有匹配的好友");
        texts.noMatchMore = QStringLiteral("当前已加载好友中没有匹配项，可继续加载更多");
        return texts;
    }
    Readiness readiness() const override { return shown; }
    QString readinessMessage() const override { return message; }
    void retry() override { ++retries; }
    std::shared_ptr<PagedStore> candidateStore() const override { return store; }
    void search(const QString &) override { }
    bool narrowsLoaded() const override { return narrows; }
    void toggle(const ChatGroupMember &member) override
    {
        toggled.append(member.userId);
        changed();
    }
    bool isSelected(qint64 userId) const override { return toggled.contains(userId); }
    bool isLocked(qint64 userId) const override { return userId == 3; }
    QString subtitle(const ChatGroupMember &) const override { return QStringLiteral("群成员"); }
    QString sectionOf(const ChatGroupMember &member) const override
    {
        if (!sectioned)
            return {};
        if (!people.isEmpty())
            return member.nicknameSortKey.left(1).toUpper();
        return member.userId < 3 ? QStringLiteral("A") : QStringLiteral("B");
    }
    qsizetype selectionCount() const override { return toggled.size(); }
    QVariant confirmResult() const override { return QVariant::fromValue(toggled); }
    bool confirmEnabled() const override { return mayConfirm; }
    bool confirmActs() const override { return acts; }
    void confirm() override { ++confirms; }
    bool busy() const override { return writing; }
    bool picksEnabled() const override { return picks; }
    bool singleChoice() const override { return single; }
    QVariant chosen(const ChatGroupMember &member) const override { return QVariant::fromValue(member); }
    bool isCurrent() const override { return true; }
    void setToastSink(ToastSink) override { }
    void onChanged(QObject *context, std::function<void()> fn) override
    {
        changeListeners.append({ QPointer<QObject>(context), std::move(fn) });
    }
    void onCandidatesChanged(QObject *context, std::function<void()> fn) override
    {
        candidateListeners.append({ QPointer<QObject>(context), std::move(fn) });
    }

    // Becomes ready over members 1 to 3.
    void becomeReady()
    {
        PagedStore::Options options;
        options.load = [people = people, more = more](PageRequest) -> QCoro::Task<PagedPage> {
            CursorPage<ChatGroupMember> page;
            page.items = people;
            if (more) {
                page.hasMore = true;
                page.nextCursor = QStringLiteral("next");
            }
            for (qint64 id : { 1, 2, 3 }) {
                if (!people.isEmpty())
                    break;
                ChatGroupMember member;
                member.userId = id;
                member.nickname = QStringLiteral("成员%1").arg(id);
                page.items.append(member);
            }
            co_return pagedPageOf<ChatGroupMember>(
                page, [](const ChatGroupMember &member) { return QString::number(member.userId); });
        };
        store = std::make_shared<PagedStore>(std::move(options));
        store->start();
        shown = Readiness::ready;
        notify(candidateListeners);
        changed();
    }
    void become(Readiness readiness, QString text)
    {
        shown = readiness;
        message = std::move(text);
        changed();
    }
    void changed() const { notify(changeListeners); }

private:
    using Listeners = QList<std::pair<QPointer<QObject>, std::function<void()>>>;
    static void notify(const Listeners &listeners)
    {
        for (const auto &[context, fn] : listeners)
            if (context)
                fn();
    }

    std::shared_ptr<PagedStore> store;
    Listeners changeListeners;
    Listeners candidateListeners;
};

AsyncBody *pickerBody(MemberPickerPage &page)
{
    return qobject_cast<AsyncBody *>(page.frame()->body());
}

void clickPickerRow(MemberPickerPage &page, qint64 userId)
{
    NuvoListView *rows = page.list()->listView();
    const QRect rect = rows->visualRect(rows->model()->index(page.rowOf(userId), 0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Clicks the letter heading above the member's row.
void clickPickerHeading(MemberPickerPage &page, qint64 userId)
{
    NuvoListView *rows = page.list()->listView();
    const QRect rect = rows->visualRect(rows->model()->index(page.rowOf(userId), 0));
    const QPoint heading(rect.center().x(), rect.top() + GroupInviteePickerStyle::standard().headerHeight / 2);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, heading);
}

QString pickerLineColour(MemberPickerPage &page, const char *suffix)
{
    auto *line = page.findChild<QLabel *>(QStringLiteral("scripted_member_") + QLatin1String(suffix));
    return line ? line->styleSheet() : QString();
}

// The page draws the holder's readiness in the frame's body: loading, the error with its retry (which asks the
// holder again), a refusal without an action, then the candidates, whose taps tick all but the locked ones.
TEST(MemberPickerPageTest, DrawsTheHoldersReadinessInTheFramesBodyAndTicksTheCandidatesTapped)
{
    auto *holder = new ScriptedMemberPickerHolder;
    MemberPickerPage page(holder, nullptr);
    page.resize(440, 844);
    page.show();
    EXPECT_EQ(page.objectName(), QStringLiteral("scripted_member_page"));
    EXPECT_EQ(page.frame()->appBar()->title(), QStringLiteral("挑选成员"));
    ASSERT_TRUE(pickerBody(page));
    EXPECT_EQ(pickerBody(page)->status(), AsyncBody::Status::loading);
    EXPECT_FALSE(page.doneButton()->isVisible());

    holder->become(MemberPickerHolder::Readiness::failed, QStringLiteral("社群信息加载失败，请稍后重试"));
    AsyncBody *body = pickerBody(page);
    EXPECT_EQ(body->status(), AsyncBody::Status::error);
    EXPECT_EQ(body->messageView()->text(), QStringLiteral("社群信息加载失败，请稍后重试"));
    ASSERT_TRUE(body->messageView()->actionButton()->isVisible());
    QTest::mouseClick(body->messageView()->actionButton(), Qt::LeftButton);
    EXPECT_EQ(holder->retries, 1);

    holder->become(MemberPickerHolder::Readiness::denied, QStringLiteral("仅群主和管理员可选择该群成员"));
    EXPECT_EQ(body->messageView()->text(), QStringLiteral("仅群主和管理员可选择该群成员"));
    EXPECT_FALSE(body->messageView()->actionButton()->isVisible());
    EXPECT_FALSE(page.doneButton()->isVisible());

    holder->becomeReady();
    testsupport::runUntil([&page] { return page.rowOf(3) >= 0; });
    EXPECT_EQ(body->status(), AsyncBody::Status::data);
    EXPECT_TRUE(page.doneButton()->isVisible());
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("scripted_member_hint"))->isVisible());
    clickPickerRow(page, 2);
    clickPickerRow(page, 3);
    EXPECT_EQ(holder->toggled, QList<qint64> { 2 });
    EXPECT_EQ(page.doneButton()->text(), QStringLiteral("完成(1)"));
}

// One pick closes a single-choice picker: there is no "完成", and no hint where the holder gives none.
TEST(MemberPickerPageTest, ASingleChoicePickerOffersNoDoneAndTogglesNothing)
{
    auto *holder = new ScriptedMemberPickerHolder;
    holder->single = true;
    MemberPickerPage page(holder, nullptr);
    page.resize(1440, 900);
    page.show();
    holder->becomeReady();
    testsupport::runUntil([&page] { return page.rowOf(1) >= 0; });
    EXPECT_FALSE(page.doneButton()->isVisible());
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("scripted_member_hint"))->isVisible());
    clickPickerRow(page, 1);
    EXPECT_TRUE(holder->toggled.isEmpty());
    // The column keeps the pickers' width on a wide window.
    EXPECT_LT(page.frame()->column()->width(), 1440);
}

// A flow's own card stands above the search field (a later one replaces it), the confirm action says what the
// holder calls it, the hint follows the holder, and a holder with sections heads the first candidate of each with
// its letter.
TEST(MemberPickerPageTest, ShowsTheFlowsHeaderItsConfirmTextAndALetterAboveEachSection)
{
    auto *holder = new ScriptedMemberPickerHolder;
    holder->sectioned = true;
    holder->confirmLabel = QStringLiteral("邀请(%1)");
    MemberPickerPage page(holder, nullptr);
    page.resize(440, 844);
    page.show();
    const QPointer<QLabel> first = new QLabel(QStringLiteral("第一张卡片"));
    page.setHeader(first);
    page.setHeader(new QLabel(QStringLiteral("群来源")));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(page.doneButton()->text(), QStringLiteral("邀请(0)"));
    holder->becomeReady();
    testsupport::runUntil([&page] { return page.rowOf(3) >= 0; });

    auto *header = page.findChild<QLabel *>(QStringLiteral("scripted_member_header"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), QStringLiteral("群来源"));
    EXPECT_TRUE(header->isVisible());
    auto *search = page.findChild<QWidget *>(QStringLiteral("scripted_member_search_box"));
    ASSERT_TRUE(search);
    EXPECT_LT(header->mapTo(&page, QPoint()).y(), search->mapTo(&page, QPoint()).y());

    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    NuvoListView *rows = page.list()->listView();
    const struct {
        qint64 userId;
        QString heading;
        int height;
    } cases[] = {
        { 1, QStringLiteral("A"), style.rowHeight + style.headerHeight },
        { 2, QString(), style.rowHeight },
        { 3, QStringLiteral("B"), style.rowHeight + style.headerHeight },
    };
    for (const auto &expected : cases) {
        SCOPED_TRACE(expected.userId);
        const QModelIndex index = rows->model()->index(page.rowOf(expected.userId), 0);
        EXPECT_EQ(index.data(ManagedGroupMemberDelegate::SectionRole).toString(), expected.heading);
        EXPECT_EQ(rows->visualRect(index).height(), expected.height);
    }
    // The hint follows the holder's change (a limit that depends on the pick).
    holder->hint = QStringLiteral("最多再邀请 4 人");
    clickPickerRow(page, 1);
    EXPECT_EQ(holder->toggled, QList<qint64> { 1 });
    EXPECT_EQ(page.doneButton()->text(), QStringLiteral("邀请(1)"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("scripted_member_hint"))->text(), QStringLiteral("最多再邀请 4 人"));
    // A letter heading does not belong to the candidate below it: a click on it ticks nothing.
    holder->toggled.clear();
    clickPickerHeading(page, 1);
    EXPECT_TRUE(holder->toggled.isEmpty());
    clickPickerRow(page, 1);
    EXPECT_EQ(holder->toggled, QList<qint64> { 1 });
}

// What the typed text keeps of the loaded candidates: the shown name (a remark), the nickname or the sort key,
// trimmed and case folded.
TEST(MemberPickerPageTest, TheTypedTextKeepsCandidatesByShownNameNicknameOrSortKey)
{
    ChatGroupMember tuanzi;
    tuanzi.userId = 10005;
    tuanzi.nickname = QStringLiteral("团子");
    tuanzi.nicknameSortKey = QStringLiteral("TuanZi");
    const struct {
        const char *typed;
        const char *shown;
        bool kept;
    } cases[] = {
        { "", "猫猫", true },
        { " 猫 ", "猫猫", true }, // the remark shown in place of the nickname
        { "团子", "猫猫", true }, // the nickname
        { "tuan", "猫猫", true }, // the sort key, case folded
        { " TUANZI ", "猫猫", true },
        { "麦田", "猫猫", false },
    };
    for (const auto &check : cases) {
        SCOPED_TRACE(check.typed);
        EXPECT_EQ(memberPickerMatches(tuanzi, QString::fromUtf8(check.shown), QString::fromUtf8(check.typed)), check.kept);
    }
}

// A holder that narrows: typing hides the loaded candidates the text leaves out at once, the letter headings move to
// the first candidate shown of each section, and nothing left says whether more pages may still match.
TEST(MemberPickerPageTest, TypingNarrowsTheLoadedCandidatesAtOnceAndSaysWhenNoneIsLeft)
{
    for (const bool more : { false, true }) {
        SCOPED_TRACE(more);
        auto *holder = new ScriptedMemberPickerHolder;
        holder->sectioned = true;
        holder->narrows = true;
        holder->more = more;
        const auto person = [](qint64 id, const char *nickname, const char *sortKey) {
            ChatGroupMember member;
            member.userId = id;
            member.nickname = QString::fromUtf8(nickname);
            member.nicknameSortKey = QString::fromUtf8(sortKey);
            return member;
        };
        holder->people = { person(1, "麦田", "maitian"), person(2, "漫漫", "manman"), person(3, "团子", "tuanzi") };
        MemberPickerPage page(holder, nullptr);
        page.resize(440, 844);
        page.show();
        holder->becomeReady();
        testsupport::runUntil([&page] { return page.rowOf(3) >= 0; });
        NuvoListView *rows = page.list()->listView();
        auto *search = page.findChild<QLineEdit *>(QStringLiteral("scripted_member_search"));
        ASSERT_TRUE(search);
        auto *noMatch = page.findChild<QLabel *>(QStringLiteral("scripted_member_no_match"));
        ASSERT_TRUE(noMatch);
        const auto heading = [&](qint64 userId) {
            return rows->model()->index(page.rowOf(userId), 0).data(ManagedGroupMemberDelegate::SectionRole).toString();
        };
        // A hidden row takes no height.
        const auto hidden = [&](qint64 userId) {
            const QModelIndex index = rows->model()->index(page.rowOf(userId), 0);
            return index.data(ManagedGroupMemberDelegate::HiddenRole).toBool() && rows->visualRect(index).height() == 0;
        };

        search->setText(QStringLiteral("漫"));
        EXPECT_TRUE(hidden(1));
        EXPECT_FALSE(hidden(2));
        EXPECT_TRUE(hidden(3));
        // 漫漫 is the first of "M" still shown, so the heading stands above it.
        EXPECT_EQ(heading(2), QStringLiteral("M"));
        EXPECT_FALSE(noMatch->isVisible());

        search->clear();
        search->setText(QStringLiteral("zz"));
        for (qint64 id : { 1, 2, 3 })
            EXPECT_TRUE(hidden(id)) << id;
        EXPECT_TRUE(noMatch->isVisible());
        EXPECT_EQ(noMatch->text(),
            more ? QStringLiteral("当前已加载好友中没有匹配项，可继续加载更多") : QStringLiteral("没有匹配的好友"));

        search->clear();
        for (qint64 id : { 1, 2, 3 })
            EXPECT_FALSE(hidden(id)) << id;
        EXPECT_EQ(heading(2), QString());
        EXPECT_FALSE(noMatch->isVisible());
    }
}

// A holder whose "完成" writes: the press runs the holder's write (only while it takes presses), a spinner stands
// in for it while the write runs and the candidates take no taps then, nor where the holder takes no picks; the
// hint and the second line read in the tones the holder gives.
TEST(MemberPickerPageTest, AHolderThatWritesRunsItsConfirmAndShowsItsProgressAndTones)
{
    auto *holder = new ScriptedMemberPickerHolder;
    holder->acts = true;
    holder->mayConfirm = false;
    holder->note = QStringLiteral("正在后台同步");
    MemberPickerPage page(holder, nullptr);
    page.resize(440, 844);
    page.show();
    holder->becomeReady();
    testsupport::runUntil([&page] { return page.rowOf(2) >= 0; });
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    EXPECT_FALSE(page.doneButton()->isEnabled());
    page.doneButton()->click();
    EXPECT_EQ(holder->confirms, 0);
    holder->mayConfirm = true;
    holder->hintTone = MemberPickerTexts::Tone::error;
    holder->changed();
    EXPECT_TRUE(page.doneButton()->isEnabled());
    page.doneButton()->click();
    EXPECT_EQ(holder->confirms, 1);
    EXPECT_TRUE(pickerLineColour(page, "hint").contains(nuvoCssColor(style.errorText)));
    EXPECT_TRUE(pickerLineColour(page, "note").contains(nuvoCssColor(style.warningText)));
    EXPECT_TRUE(page.findChild<QLabel *>(QStringLiteral("scripted_member_note"))->isVisible());

    holder->writing = true;
    holder->changed();
    EXPECT_FALSE(page.doneButton()->isVisible());
    ASSERT_TRUE(page.findChild<QWidget *>(QStringLiteral("scripted_member_busy")));
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("scripted_member_busy"))->isVisible());
    clickPickerRow(page, 2);
    EXPECT_TRUE(holder->toggled.isEmpty());

    holder->writing = false;
    holder->picks = false;
    holder->changed();
    EXPECT_TRUE(page.doneButton()->isVisible());
    EXPECT_FALSE(page.list()->listView()->isEnabled());
    clickPickerRow(page, 2);
    EXPECT_TRUE(holder->toggled.isEmpty());
    holder->picks = true;
    holder->changed();
    clickPickerRow(page, 2);
    EXPECT_EQ(holder->toggled, QList<qint64> { 2 });
}

} // namespace
