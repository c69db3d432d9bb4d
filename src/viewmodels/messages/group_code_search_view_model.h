#pragma once

#include "models/chat/chat_group_summary.h"
#include "viewmodels/common/screen_state_holder.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class GroupDiscoveryRepository;
class ProviderContainer;

struct GroupCodeSearchState final {
    bool isSearching = false;
    // The grey line under the button: the format hint, a failure, or the text for a code without a group.
    std::optional<QString> message;
    std::optional<ChatGroupSummary> result;
    // Counts the edits of the field: a search runs for the text of one edit and ends unseen after the next.
    quint64 generation = 0;

    friend bool operator==(const GroupCodeSearchState &, const GroupCodeSearchState &) = default;
};

// The group code search sheet's holder: one search at a time for a full code ("group_" and eight lower-case
// letters or digits); an edit of the field abandons the running search, whose late answer is then dropped.
class GroupCodeSearchViewModel final : public ScreenStateHolder<GroupCodeSearchState> {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 32;
    static inline const QString kFormatHint = QStringLiteral("请输入完整群号，例如 group_a1b2c3d4");
    static inline const QString kNotFound
        = QStringLiteral("未找到可通过群号查找的社群，请核对群号，或请群主分享邀请。");
    static inline const QString kOffline = QStringLiteral("网络暂时不可用，请稍后重试");
    static inline const QString kFailed = QStringLiteral("暂时无法查找社群，请稍后重试");

    // isCurrent: whether the caller (the page that opened the sheet, in its session) is still valid.
    GroupCodeSearchViewModel(std::shared_ptr<GroupDiscoveryRepository> repository, std::function<bool()> isCurrent,
        QObject *parent = nullptr);
    // The same over the container's discovery repository (read now, for the session in force).
    GroupCodeSearchViewModel(ProviderContainer &container, std::function<bool()> isCurrent, QObject *parent = nullptr);

    // The field's text, trimmed and lower-cased, when it is a full group code.
    [[nodiscard]] static std::optional<QString> normalizedCode(const QString &text);
    // The status line of a found group: joined, pending, full, approval, open, else see the details.
    [[nodiscard]] static QString resultStatus(const ChatGroupSummary &group);
    // "12 人 · 已加入\n查看社群详情"
    [[nodiscard]] static QString resultSubtitle(const ChatGroupSummary &group);

    // Every edit of the field.
    void edited();
    [[nodiscard]] QCoro::Task<void> search(QString text);
    // The group id to close the sheet with, when a result is shown and the caller is still current.
    [[nodiscard]] std::optional<qint64> chooseResult() const;

protected:
    void showActionError(const QString &message) override;

private:
    // Ends the running search with what the line under the button shows.
    void finishSearch(std::optional<ChatGroupSummary> result, std::optional<QString> message);

    std::shared_ptr<GroupDiscoveryRepository> m_repository;
    std::function<bool()> m_isCurrent;
};
