#include "components/chat/chat_group_number_rows.h"

#include <gtest/gtest.h>

namespace {

TEST(ChatGroupNumberRowsTest, TheExclusiveNumberComesFirstAndATapCopiesTheNumber)
{
    using Rows = QList<QPair<QString, QString>>;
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

} // namespace
