/*
 * Checks which number rows a group gets and what copying one of them does. The first test works on
 * the static row list and on widgets with an injected copy function, so no clipboard is involved.
 * The second leaves that function out, and the copy runs through the consent gate, the clipboard
 * and the toast, which are shared by the whole process and must be reset at the end.
 */
#include "components/chat/chat_group_number_rows.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "platform/clipboard/app_clipboard.h"
#include "platform/clipboard/clipboard_gate.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

TEST(ChatGroupNumberRowsTest, TheExclusiveNumberComesFirstAndATapCopiesTheNumber)
{
    using Rows = QList<QPair<QString, QString>>;
    // Reduces rows to label and number pairs, which can be compared as whole lists, so order and
    // count are checked along with the text.
    const auto labels = [](const QList<ChatGroupNumberRows::Row> &rows) {
        Rows pairs;
        for (const ChatGroupNumberRows::Row &row : rows)
            pairs.append({ row.label, row.number });
        return pairs;
    };
    EXPECT_EQ(labels(ChatGroupNumberRows::rowsFor(QStringLiteral("group_a1b2c3d4"), std::nullopt)),
        (Rows { { "群号", "group_a1b2c3d4" } }));
    EXPECT_EQ(labels(ChatGroupNumberRows::rowsFor(QStringLiteral("group_a1b2c3d4"), QStringLiteral("photo"))),
        (Rows { { "群专属号", "photo" }, { "群号", "group_a1b2c3d4" } }));
    EXPECT_TRUE(ChatGroupNumberRows::rowsFor(QStringLiteral(" "), QStringLiteral("  ")).isEmpty());

    // Two numbers give two dividers in either style. Index 1 is the plain group number, because
    // the exclusive number takes index 0.
    for (const bool settingsStyle : { false, true }) {
        QStringList copied;
        ChatGroupNumberRows rows(QStringLiteral("group_a1b2c3d4"), QStringLiteral("photo"), true, settingsStyle, nullptr,
            [&](const QString &text) {
                copied.append(text);
                return true;
            });
        // A divider follows the last row as well.
        EXPECT_EQ(rows.findChildren<QWidget *>(QStringLiteral("chat-group-number-divider")).size(), 2);
        rows.copyRow(1);
        EXPECT_EQ(copied, QStringList { QStringLiteral("group_a1b2c3d4") });
    }
}

// Through the app's clipboard layer: a refused copy says "暂时无法复制，请稍后再试", a copy names its row.
TEST(ChatGroupNumberRowsTest, ACopyThroughTheClipboardSaysWhatWasCopiedOrWhyNot)
{
    ChatGroupNumberRows rows(QStringLiteral("group_a1b2c3d4"), QStringLiteral("photo"), false, false);
    rows.resize(390, 200);
    rows.show();
    // With no toast showing, this yields an empty text and the Loading type, which matches none of
    // the expectations below, so a missing toast fails the comparison instead of dereferencing
    // null.
    const auto toast = [] {
        NuvoToastMessage *shown = NuvoToast::current();
        return shown ? std::pair(shown->message(), shown->type()) : std::pair(QString(), NuvoToastType::Loading);
    };
    ClipboardGate::setConsentTest([] { return false; });
    rows.copyRow(0);
    EXPECT_EQ(toast(), std::pair(QStringLiteral("暂时无法复制，请稍后再试"), NuvoToastType::Error));

    ClipboardGate::setConsentTest([] { return true; });
    rows.copyRow(0);
    EXPECT_EQ(toast(), std::pair(QStringLiteral("群专属号已复制"), NuvoToastType::Success));
    EXPECT_EQ(AppClipboard::text(), QStringLiteral("photo"));
    rows.copyRow(1);
    EXPECT_EQ(toast(), std::pair(QStringLiteral("群号已复制"), NuvoToastType::Success));
    EXPECT_EQ(AppClipboard::text(), QStringLiteral("group_a1b2c3d4"));

    // The consent answer would outlive this test, so an empty function takes it out again.
    ClipboardGate::setConsentTest({});
    NuvoToast::activateSystemNotice(); // removes the toast
    NuvoToast::setSystemNoticeActive(false);
    testsupport::drainEvents();
}

} // namespace
