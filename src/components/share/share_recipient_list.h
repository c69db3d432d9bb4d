#pragma once

#include "components/share/share_recipient_row.h"

#include <QList>
#include <QString>
#include <QWidget>

class MessageTimelineImages;
class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;
class ShareRecipientDelegate;
class ShareRecipientListModel;

// What one tab of the share picker shows.
struct ShareRecipientListContent final {
    enum class Phase { loading, error, ready };
    Phase phase = Phase::loading;
    // The recipients matching the search, in order.
    QList<ShareRecipientRow> rows;
    // Shown when there are no rows.
    QString emptyText;

    friend bool operator==(const ShareRecipientListContent &, const ShareRecipientListContent &) = default;
};

// One tab of the share picker: the loading text, the retry after a failed read, the empty text or the list. A
// click on a usable recipient selects it; a click on the reload icon of a group without its summary asks for the
// summaries again. Nothing is clickable while the tab is disabled.
class ShareRecipientList final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kLoadingText = QStringLiteral("正在读取列表…");
    static inline const QString kRetryText = QStringLiteral("列表读取失败，点击重试");

    explicit ShareRecipientList(QWidget *parent = nullptr);
    ~ShareRecipientList() override;

    void setContent(const ShareRecipientListContent &content);
    [[nodiscard]] const ShareRecipientListContent &content() const { return m_content; }
    void setInteractive(bool interactive);
    [[nodiscard]] bool interactive() const { return m_interactive; }

    // What a click on the row does; onReloadIcon for a click on its reload icon.
    void activate(int row, bool onReloadIcon = false);

    [[nodiscard]] QLabel *stateLabel() const { return m_label; }
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }
    [[nodiscard]] QListView *listView() const { return m_list; }
    [[nodiscard]] ShareRecipientListModel *model() const { return m_model; }

Q_SIGNALS:
    void selected(const ChatShareRecipient &recipient);
    void retryRequested();
    void reloadGroupsRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ShareRecipientListContent m_content;
    bool m_interactive = true;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_label = nullptr;
    QPushButton *m_retry = nullptr;
    QListView *m_list = nullptr;
    ShareRecipientListModel *m_model = nullptr;
    ShareRecipientDelegate *m_delegate = nullptr;
    MessageTimelineImages *m_images = nullptr;
};
