/*
 * Drives the message composer as its page does: the tests set text and state on it, press keys,
 * drop or pick files, and watch the signals and the staged attachment that result. Text lives in a
 * mention controller shared with the composer, and picks go through a media object backed by a
 * scripted or a real picker. A draft passes from picking to staging to a submit handler, whose
 * answer decides whether the composer keeps it. The longest test also follows the scaled copy of a
 * picture on disk through each way a draft can end.
 */
#include "components/messages/conversation_composer.h"

#include "components/messages/conversation_composer_input.h"
#include "components/messages/conversation_emoji_panel.h"
#include "components/common/nuvo_popup_menu_button.h"
#include "models/im/im_media_draft.h"
#include "platform/media/file_dialog_image_picker.h"
#include "services/im/chat_outgoing_copies.h"
#include "services/im/im_attachment_picker.h"
#include "models/im/im_message_config.h"
#include "services/im/platform_im_attachment_picker.h"
#include "viewmodels/messages/conversation_composer_media.h"
#include "support/quick_typing.h"
#include "support/run_task.h"
#include "viewmodels/messages/conversation_mention_controller.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Answers the composer's picks with what the test set; counts the calls.
class ScriptedComposerPicker final : public ImAttachmentPicker {
public:
    // An empty value plays a chooser that the user cancelled.
    std::optional<ImBinarySource> next;
    bool fail = false;
    int calls = 0;

    QCoro::Task<std::optional<ImBinarySource>> pickFile(QWidget *) override { return answer(); }
    QCoro::Task<std::optional<ImBinarySource>> pickImage(QWidget *, ImImagePickSource, const ImMessageConfig &) override
    {
        return answer();
    }

private:
    // The call is counted before the failure is thrown, so a failing pick counts too. The
    // exception is stored in the task and reaches the composer when it awaits the pick.
    QCoro::Task<std::optional<ImBinarySource>> answer()
    {
        ++calls;
        if (fail)
            throw std::runtime_error("chooser failed");
        co_return next;
    }
};

// The desktop chooser with the user's choice made: the chosen file goes through the desktop picker's own
// scaling, as a file picked in its dialog does.
class ChosenPathImagePicker final : public ImagePicker {
public:
    QString path;

    QCoro::Task<QList<PickedImageFile>> pickImages(QWidget *, ImagePickRequest request) override
    {
        co_return FileDialogImagePicker::toPickedFiles({ path }, request);
    }
};

using testsupport::typeQuickly;

// The page around the composer: records the keys that reach it, i.e. those the composer did not consume.
class ComposerHost final : public QWidget {
public:
    QList<int> unhandledKeys;

protected:
    // Qt passes a key that a child ignored on to its parent, so a key consumed by the composer
    // does not appear here.
    void keyPressEvent(QKeyEvent *event) override { unhandledKeys.append(event->key()); }
};

class ConversationComposerTest : public ::testing::Test {
protected:
    // The composer is a child of the host, which deletes it. It also uses the controller by
    // address, and the controller is declared before the host so that it is destroyed after it.
    // Keep that member order.
    void SetUp() override
    {
        m_host.resize(390, 844);
        auto *layout = new QVBoxLayout(&m_host);
        layout->addStretch(1);
        m_composer = new ConversationComposer(&m_controller,
            std::make_shared<ConversationComposerMedia>(m_picker, ImMessageConfig::fromMap()), &m_host);
        layout->addWidget(m_composer);
        QObject::connect(m_composer, &ConversationComposer::sendRequested, [this](const QString &text) {
            ++m_sends;
            m_sentText = text;
        });
        QObject::connect(m_composer, &ConversationComposer::messageRequested, [this](const QString &text) { m_messages.append(text); });
        m_host.show();
        // Showing the window only queues part of the layout work, so the events are run before a
        // test reads sizes or sends input.
        testsupport::drainEvents();
    }

    // Does the page's two steps: it sets the text, then tells the composer whether there is
    // anything to send. Text made of spaces alone counts as nothing.
    void typeText(const QString &text)
    {
        m_controller.setText(text);
        m_composer->setHasText(!text.trimmed().isEmpty());
    }

    // Writes plain 'x' bytes whatever the name says, so a file called photo.JPG holds no picture.
    // The file is flushed and closed when the local object goes away, so its size on disk is right
    // once the path is used.
    QString writeFile(const QString &name, qint64 size)
    {
        QFile file(m_files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(int(size), 'x'));
        return file.fileName();
    }

    std::shared_ptr<ScriptedComposerPicker> m_picker = std::make_shared<ScriptedComposerPicker>();
    ConversationMentionController m_controller;
    ComposerHost m_host;
    ConversationComposer *m_composer = nullptr;
    QTemporaryDir m_files;
    int m_sends = 0;
    QString m_sentText; // what the last send intent carried
    QStringList m_messages;
};

} // namespace

TEST_F(ConversationComposerTest, EnterSendsOnlyWithTextWhileEnabledAndNotSending)
{
    struct Case {
        const char *name;
        QString text;
        bool enabled;
        bool sending;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    const QList<Case> cases {
        { "text", QStringLiteral("你好"), true, false, Qt::NoModifier, true },
        { "blank", QStringLiteral("  "), true, false, Qt::NoModifier, false },
        { "shift breaks the line", QStringLiteral("你好"), true, false, Qt::ShiftModifier, false },
        { "sending", QStringLiteral("你好"), true, true, Qt::NoModifier, false },
        { "disabled", QStringLiteral("你好"), false, false, Qt::NoModifier, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one composer, so the count starts again for each one, and both switches
        // are set every time.
        m_sends = 0;
        m_composer->setInputEnabled(c.enabled);
        m_composer->setSending(c.sending);
        typeText(c.text);
        QTest::keyClick(m_composer->input(), Qt::Key_Return, c.modifiers);
        EXPECT_EQ(m_sends, c.sends ? 1 : 0);
        if (c.sends)
            EXPECT_EQ(m_sentText, c.text) << "the send intent carries the text typed";
        // The composer never clears the input itself; an Enter it did not take reaches the field.
        EXPECT_EQ(m_controller.text().startsWith(c.text), true);
        // A line break must appear exactly when Enter was not taken for sending and the field is
        // enabled. The blank, shift and sending cases therefore gain one, while the sent text and
        // the disabled field do not.
        EXPECT_EQ(m_controller.text().contains(QLatin1Char('\n')), !c.sends && c.enabled);
    }
}

TEST_F(ConversationComposerTest, EnterWhileAnInputMethodComposesDoesNotSend)
{
    typeText(QStringLiteral("ni"));
    QInputMethodEvent preedit(QStringLiteral("你"), {});
    // The preedit text marks an unfinished composition. Enter then belongs to the input method, so
    // it must not send although there is text.
    QCoreApplication::sendEvent(m_composer->input(), &preedit);
    ASSERT_TRUE(m_composer->input()->isComposing());
    QTest::keyClick(m_composer->input(), Qt::Key_Return);
    EXPECT_EQ(m_sends, 0);

    // An event with a commit string and no preedit ends the composition, after which the same key
    // sends.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你"));
    QCoreApplication::sendEvent(m_composer->input(), &commit);
    EXPECT_FALSE(m_composer->input()->isComposing());
    m_composer->setHasText(true);
    QTest::keyClick(m_composer->input(), Qt::Key_Return);
    EXPECT_EQ(m_sends, 1);
}

TEST_F(ConversationComposerTest, EscRemovesTheDraftFirstThenClosesThePanelAndIsAlwaysConsumed)
{
    m_composer->toggleEmojiPanel();
    ASSERT_EQ(m_composer->panel(), ImComposerPanel::emoji);
    m_composer->handleDesktopDrop({ QUrl::fromLocalFile(writeFile(QStringLiteral("a.txt"), 10)) });
    ASSERT_TRUE(m_composer->stagedAttachment().has_value());
    // Staging closes the panel; open it again to see which Esc closes what.
    m_composer->toggleEmojiPanel();
    ASSERT_EQ(m_composer->panel(), ImComposerPanel::emoji);

    // The key goes to an emoji cell, so Esc has to work from inside the panel as well as from the
    // field. The first press takes the draft and leaves the panel open, and the second closes the
    // panel.
    QTest::keyClick(m_composer->emojiPanel()->cells().first(), Qt::Key_Escape);
    testsupport::drainEvents();
    EXPECT_FALSE(m_composer->stagedAttachment().has_value());
    EXPECT_EQ(m_composer->panel(), ImComposerPanel::emoji);
    QTest::keyClick(m_composer->emojiPanel()->cells().first(), Qt::Key_Escape);
    EXPECT_EQ(m_composer->panel(), ImComposerPanel::none);
    // Nothing is left to remove or close, yet this third Esc must not reach the page, where it
    // could trigger something else.
    QTest::keyClick(m_composer->input(), Qt::Key_Escape);
    EXPECT_TRUE(m_host.unhandledKeys.isEmpty());
}

TEST_F(ConversationComposerTest, EmojiPanelEditsTheTextAndSizesItsSlot)
{
    typeText(QStringLiteral("好"));
    m_composer->toggleEmojiPanel();
    // The window is 844 high, and 844 less 180 is 664, so the limit for short windows does not
    // apply and the slot has its full height.
    EXPECT_EQ(m_composer->panelSlotHeight(), 264);
    // The field is read-only while the panel is open and becomes editable again when the panel
    // closes.
    EXPECT_TRUE(m_composer->input()->isReadOnly());
    ConversationEmojiPanel *panel = m_composer->emojiPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->cells().size(), 48);
    EXPECT_EQ(panel->cellHeight(), 48);
    panel->cells().at(32)->click(); // the heart
    // The heart is two code units, the sign and a variation selector. One delete must remove both,
    // or an invisible character would stay behind in the text.
    EXPECT_EQ(m_controller.text(), QStringLiteral("好\u2764\uFE0F"));
    QToolButton *deleteButton = panel->findChild<QToolButton *>();
    ASSERT_NE(deleteButton, nullptr);
    // The signal is emitted directly, so this checks the composer's reaction rather than the
    // button's own click handling.
    Q_EMIT panel->deleteRequested();
    EXPECT_EQ(m_controller.text(), QStringLiteral("好"));

    // A short window lowers the slot to its height less 180.
    m_host.resize(390, 400);
    testsupport::drainEvents();
    // The window is now 400 high, so the slot becomes 400 - 180 = 220.
    EXPECT_EQ(m_composer->panelSlotHeight(), 220);
    // While sending the panel stays but edits nothing; disabling the composer closes it.
    m_composer->setSending(true);
    // This is called directly because the guard has to be in the edit itself, not just in the
    // cells.
    m_composer->editEmoji(QStringLiteral("x"));
    EXPECT_EQ(m_controller.text(), QStringLiteral("好"));
    m_composer->setSending(false);
    m_composer->setInputEnabled(false);
    EXPECT_EQ(m_composer->panel(), ImComposerPanel::none);
    EXPECT_EQ(m_composer->panelSlotHeight(), 0);
}

TEST_F(ConversationComposerTest, PressingTheFieldWhileThePanelIsOpenReturnsToTyping)
{
    m_composer->toggleEmojiPanel();
    ASSERT_EQ(m_composer->panel(), ImComposerPanel::emoji);
    // In a scrolling text field the mouse events arrive at the viewport, so a click sent to the
    // field itself would not test the real path.
    QTest::mouseClick(m_composer->input()->viewport(), Qt::LeftButton);
    testsupport::drainEvents();
    EXPECT_EQ(m_composer->panel(), ImComposerPanel::none);
    EXPECT_FALSE(m_composer->input()->isReadOnly());
}

TEST_F(ConversationComposerTest, ChoosingAReplyClosesThePanelOnceAndTheBarOffersCancel)
{
    ImMessage message;
    message.id = QStringLiteral("m1");
    message.senderId = QStringLiteral("u1");
    message.senderName = QStringLiteral("  ");
    message.text = QStringLiteral("第一行\n第二行");
    int cancels = 0;
    QObject::connect(m_composer, &ConversationComposer::cancelReplyRequested, [&] { ++cancels; });
    m_composer->toggleEmojiPanel();
    // A newly chosen reply closes the panel. Setting the same message again further down must not,
    // or a page that repeats its state would shut a panel the user has just opened.
    m_composer->setReplyTo(message);
    EXPECT_EQ(m_composer->panel(), ImComposerPanel::none);
    auto *bar = m_composer->findChild<QWidget *>(QStringLiteral("composer_reply_bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The same message again leaves an open panel alone.
    m_composer->toggleEmojiPanel();
    m_composer->setReplyTo(message);
    EXPECT_EQ(m_composer->panel(), ImComposerPanel::emoji);
    // The button reports the wish through a signal. The test then does the page's part and clears
    // the reply, which hides the bar.
    m_composer->findChild<QToolButton *>(QStringLiteral("composer_cancel_reply"))->click();
    EXPECT_EQ(cancels, 1);
    m_composer->setReplyTo(std::nullopt);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(ConversationComposerTest, DropsStageOneReadableFileByItsName)
{
    // Four refused drops, each with one message, in this order: two files at once, a folder, a
    // missing file and an empty file. None of them may leave a draft behind.
    m_composer->handleDesktopDrop({ QUrl::fromLocalFile(writeFile(QStringLiteral("a.txt"), 1)),
        QUrl::fromLocalFile(writeFile(QStringLiteral("b.txt"), 1)) });
    m_composer->handleDesktopDrop({ QUrl::fromLocalFile(m_files.path()) });
    m_composer->handleDesktopDrop({ QUrl::fromLocalFile(m_files.filePath(QStringLiteral("missing.txt"))) });
    // The name alone makes this empty file a picture, so the message speaks of an image.
    m_composer->handleDesktopDrop({ QUrl::fromLocalFile(writeFile(QStringLiteral("empty.png"), 0)) });
    EXPECT_EQ(m_messages, (QStringList { QStringLiteral("一次只能拖入一个文件"), QStringLiteral("暂不支持拖入文件夹，请选择单个文件"),
                              QStringLiteral("拖入文件失败，请重新尝试"), QStringLiteral("图片文件不能为空") }));
    EXPECT_FALSE(m_composer->stagedAttachment().has_value());

    // The suffix is recognised in capitals too, and the bytes are not looked at: 2048 times 'x' is
    // staged as an image.
    const QString photo = writeFile(QStringLiteral("photo.JPG"), 2048);
    m_composer->handleDesktopDrop({ QUrl::fromLocalFile(photo) });
    ASSERT_TRUE(m_composer->stagedAttachment().has_value());
    EXPECT_TRUE(m_composer->stagedAttachment()->isImage);
    EXPECT_EQ(m_composer->stagedAttachment()->source.sizeBytes, 2048);

    // The same file through the file menu is a file.
    m_picker->next = m_composer->stagedAttachment()->source;
    testsupport::runTask(m_composer->pickFile());
    EXPECT_FALSE(m_composer->stagedAttachment()->isImage);

    // While a send is in flight a drop is ignored without a message.
    m_messages.clear();
    m_composer->setSending(true);
    // Two addresses would normally bring up the message about dropping one file at a time, so
    // silence shows that the drop was ignored before it was examined.
    m_composer->handleDesktopDrop({ QUrl(), QUrl() });
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(ConversationComposerTest, PickedFilesObeyTheLimitsAndFailuresShowOneMessage)
{
    // The size is exactly 100 * 1024 * 1024 bytes, and the limit itself is still allowed. One byte
    // more is refused below. The size comes from the source as given, since the test creates no
    // file at this path.
    m_picker->next = ImBinarySource { QStringLiteral("big.zip"), 104857600, QStringLiteral("/tmp/big.zip") };
    testsupport::runTask(m_composer->pickFile());
    ASSERT_TRUE(m_composer->stagedAttachment().has_value());
    EXPECT_TRUE(m_messages.isEmpty());

    m_picker->next->sizeBytes = 104857601;
    testsupport::runTask(m_composer->pickFile());
    EXPECT_EQ(m_messages.last(), QStringLiteral("文件不能超过 100 MB"));
    EXPECT_EQ(m_composer->stagedAttachment()->source.sizeBytes, 104857600); // the staged draft stays

    // One byte over the image limit: 28 * 1024 * 1024 is 29360128.
    m_picker->next = ImBinarySource { QStringLiteral("p.png"), 29360129, QStringLiteral("/tmp/p.png") };
    testsupport::runTask(m_composer->pickImage(ImImagePickSource::gallery));
    EXPECT_EQ(m_messages.last(), QStringLiteral("图片不能超过 28 MB"));

    // The picker now throws. The composer has to turn that into a message for the kind being
    // picked instead of letting the exception reach its caller.
    m_picker->fail = true;
    testsupport::runTask(m_composer->pickImage(ImImagePickSource::gallery));
    EXPECT_EQ(m_messages.last(), QStringLiteral("图片选择失败，请检查权限后重试"));
    testsupport::runTask(m_composer->pickFile());
    EXPECT_EQ(m_messages.last(), QStringLiteral("文件选择失败，请稍后重试"));

    // A cancelled chooser shows nothing; a disabled kind does not open it.
    m_picker->fail = false;
    m_picker->next.reset();
    const qsizetype shown = m_messages.size();
    testsupport::runTask(m_composer->pickFile());
    EXPECT_EQ(m_messages.size(), shown);
    // An unchanged count proves that the chooser was not opened, while an unchanged draft alone
    // would also fit a cancelled one.
    const int calls = m_picker->calls;
    m_composer->setImagesEnabled(false);
    testsupport::runTask(m_composer->pickImage(ImImagePickSource::gallery));
    EXPECT_EQ(m_picker->calls, calls);
}

TEST_F(ConversationComposerTest, SendingADraftHandsItToThePageOnlyWhenAccepted)
{
    m_picker->next = ImBinarySource { QStringLiteral("doc.pdf"), 5000, QStringLiteral("/tmp/doc.pdf") };
    testsupport::runTask(m_composer->pickFile());
    ASSERT_TRUE(m_composer->stagedAttachment().has_value());

    bool accept = false;
    QList<ImMessageKind> kinds;
    // The handler's return value decides who keeps the draft: false leaves it staged, true takes
    // it out of the composer. It refers to locals of this test, so no send may follow once the
    // test body has ended.
    m_composer->setSubmitMediaHandler([&](const ImMediaDraft &draft) {
        kinds.append(draft.kind());
        EXPECT_EQ(draft.source().path, QStringLiteral("/tmp/doc.pdf"));
        return accept;
    });
    m_composer->sendDesktopAttachment();
    EXPECT_TRUE(m_composer->stagedAttachment().has_value()); // refused (offline): the draft stays for another try
    m_composer->setSending(true);
    m_composer->sendDesktopAttachment();
    EXPECT_EQ(kinds.size(), 1); // not while the page sends
    m_composer->setSending(false);
    accept = true;
    m_composer->sendDesktopAttachment();
    // Three attempts give two entries, the refused one and the accepted one. The attempt made
    // while sending did not reach the handler.
    EXPECT_EQ(kinds, (QList<ImMessageKind> { ImMessageKind::File, ImMessageKind::File }));
    EXPECT_FALSE(m_composer->stagedAttachment().has_value());
}

// A picture wider than the configured width, chosen through the image entry of the attachment menu, is scaled
// into the signed-in user's private folder (made on demand), and the scaled copy is removed as soon as nothing
// needs it any more: removed from the composer, replaced by another pick, or sent and released by the page.
TEST_F(ConversationComposerTest, AWidePictureIsStagedFromThePrivateFolderAndItsCopyGoesWhenNoLongerNeeded)
{
    const QString original = m_files.filePath(QStringLiteral("wide.png"));
    QImage wide(2400, 300, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    ASSERT_TRUE(wide.save(original));
    const QString root = m_files.filePath(QStringLiteral("cache/chat_outgoing"));
    // The folder must not exist yet, otherwise the test could not show that picking creates it.
    ASSERT_FALSE(QFileInfo::exists(root));
    const QString folder = ChatOutgoingCopies(root).userDirectory(QStringLiteral("1"));
    auto images = std::make_shared<ChosenPathImagePicker>();
    images->path = original;

    // The four ways a draft can end. Each one has its own steps in the switch, and all of them
    // meet the same checks after it.
    enum class End { Removed, Replaced, SentAndReleased, RefusedThenRemoved };
    const struct {
        const char *name;
        End end;
    } cases[] = {
        { "removed", End::Removed },
        { "replaced by another pick", End::Replaced },
        { "sent and released by the page", End::SentAndReleased },
        { "refused by the page, then removed", End::RefusedThenRemoved },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        ConversationMentionController controller;
        // The real picker is used here, with the user's folder supplied by a callback, so scaling
        // and storing run as they do outside tests.
        auto picker = std::make_shared<PlatformImAttachmentPicker>(
            images, [root] { return ChatOutgoingCopies(root).userDirectory(QStringLiteral("1")); });
        auto *composer = new ConversationComposer(&controller,
            std::make_shared<ConversationComposerMedia>(std::move(picker), ImMessageConfig::fromMap()), &host);
        layout->addWidget(composer);
        QStringList messages;
        QObject::connect(composer, &ConversationComposer::messageRequested, [&](const QString &text) { messages << text; });
        std::optional<ImMediaDraft> submitted;
        // The page accepts the draft in one case and refuses it in the others, where the composer
        // stays responsible for the copy.
        bool accept = c.end == End::SentAndReleased;
        composer->setSubmitMediaHandler([&](const ImMediaDraft &draft) {
            submitted = draft;
            return accept;
        });
        host.show();

        auto *menu = composer->findChild<NuvoPopupMenuButton *>(QStringLiteral("im_desktop_attachment_menu_button"));
        ASSERT_NE(menu, nullptr);
        // Emitting the menu's signal returns no task to wait for, so the helper waits for an
        // effect: a message, or a staged draft whose path differs from the one before. Without the
        // comparison, a second pick would appear finished at once because the first draft is still
        // staged.
        const auto pickThroughMenu = [&] {
            const std::optional<DesktopAttachmentDraft> before = composer->stagedAttachment();
            Q_EMIT menu->selected(QVariant(0));
            testsupport::runUntil([&] {
                return !messages.isEmpty()
                    || (composer->stagedAttachment() && (!before || composer->stagedAttachment()->source.path != before->source.path));
            });
        };
        pickThroughMenu();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        // A copy is kept because the composer's own draft is replaced or cleared later, while the
        // path is still needed for the checks.
        const DesktopAttachmentDraft staged = *composer->stagedAttachment();
        EXPECT_TRUE(staged.isImage);
        EXPECT_EQ(QFileInfo(staged.source.path).absolutePath(), QFileInfo(folder).absoluteFilePath());
        // The picture was 2400 wide, and the staged copy is scaled to 1920.
        EXPECT_EQ(QImage(staged.source.path).width(), 1920);
        // The masked bits must all be clear: the group and others cannot read the folder, and
        // others cannot enter it.
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
            QFileDevice::Permissions());
        EXPECT_TRUE(QFile::exists(original));

        switch (c.end) {
        case End::Removed:
            testsupport::runTask(composer->discardDesktopAttachment());
            break;
        case End::Replaced:
            pickThroughMenu();
            // The old copy may go a little later than the new draft appears, so its removal is
            // waited for.
            testsupport::runUntil([&] { return !QFile::exists(staged.source.path); });
            EXPECT_TRUE(QFile::exists(composer->stagedAttachment()->source.path));
            // The second pick made a copy of its own, which must go too, or the check for an empty
            // folder below would fail.
            testsupport::runTask(composer->discardDesktopAttachment());
            break;
        case End::SentAndReleased:
            composer->sendDesktopAttachment();
            ASSERT_TRUE(submitted.has_value());
            EXPECT_FALSE(composer->stagedAttachment().has_value());
            EXPECT_TRUE(QFile::exists(staged.source.path)) << "the page still uploads it";
            // After the page has accepted the draft, removing the copy is up to the page.
            // Releasing the submitted draft deletes it.
            testsupport::runTask(submitted->release());
            break;
        // The handler has stored the draft even though it refused it. The composer must still keep
        // the file, and removing the draft there must still delete it.
        case End::RefusedThenRemoved:
            composer->sendDesktopAttachment();
            ASSERT_TRUE(composer->stagedAttachment().has_value());
            EXPECT_TRUE(QFile::exists(staged.source.path));
            testsupport::runTask(composer->discardDesktopAttachment());
            break;
        }
        EXPECT_FALSE(QFile::exists(staged.source.path));
        EXPECT_TRUE(QFile::exists(original)) << "the chosen picture itself is never removed";
        // This also leaves the folder empty for the next case, since all four use the same one.
        EXPECT_TRUE(QDir(folder).isEmpty());
    }
}

// Keys typed one every 60 ms, as a quick typist does, each reach the text: the page redraws the composer on
// the first character (the send button replaces the attachment menu) without losing a key.
TEST_F(ConversationComposerTest, QuickTypingKeepsEveryCharacter)
{
    // The test plays the page's part, so the composer changes its buttons while keys are still
    // arriving. In the last case the first key is a space, so the change comes with the second
    // key.
    QObject::connect(&m_controller, &ConversationMentionController::valueChanged, m_composer,
        [this] { m_composer->setHasText(!m_controller.text().trimmed().isEmpty()); });
    const struct {
        const char *name;
        QString keys;
    } cases[] = {
        { "latin", QStringLiteral("hello there, see you at 8") },
        { "chinese characters", QStringLiteral("今天下午三点见") },
        { "spaces and punctuation", QStringLiteral(" a  b,c.d!") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_controller.clear();
        m_composer->input()->setFocus();
        // Focus may arrive only after the window has been activated, and keys typed before that
        // could be lost for a reason this test is not about.
        testsupport::runUntil([this] { return m_composer->input()->hasFocus(); });
        typeQuickly(m_composer->input(), c.keys);
        // The controller and the field are checked separately, since a key could reach one and be
        // missing from the other.
        EXPECT_EQ(m_controller.text(), c.keys);
        EXPECT_EQ(m_composer->input()->toPlainText(), c.keys);
    }
}

// The hint is cut between its segments, never inside one: a narrow field shows the segments that fit whole.
TEST_F(ConversationComposerTest, TheHintKeepsWholePartsWhenTheFieldIsNarrow)
{
    const QString hint = m_composer->input()->hint();
    const QFontMetrics metrics(m_composer->input()->font());
    const QStringList segments = hint.split(QStringLiteral(" · "));
    ASSERT_EQ(segments.size(), 3);
    const struct {
        const char *name;
        int width;
        QString shown;
    } cases[] = {
        { "room for all", metrics.horizontalAdvance(hint) + 1, hint },
        { "room for two segments", metrics.horizontalAdvance(segments.mid(0, 2).join(QStringLiteral(" · "))) + 1,
            segments.mid(0, 2).join(QStringLiteral(" · ")) },
        { "room for one segment", metrics.horizontalAdvance(segments.first()) + 1, segments.first() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConversationComposerInput::fittedHint(hint, metrics, c.width), c.shown);
    }
    // Narrower than the first segment: that segment is cut with an ellipsis.
    const QString cut = ConversationComposerInput::fittedHint(hint, metrics, metrics.horizontalAdvance(segments.first()) / 2);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    // Without its last character, the ellipsis, the cut text must be the beginning of the first
    // segment.
    EXPECT_TRUE(segments.first().startsWith(cut.chopped(1)));
}
