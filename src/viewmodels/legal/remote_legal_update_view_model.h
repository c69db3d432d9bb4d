#pragma once

#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct RemoteLegalUpdatePageState final {
    bool saving = false;
    bool declined = false;
    std::optional<QString> errorText;

    friend bool operator==(const RemoteLegalUpdatePageState &, const RemoteLegalUpdatePageState &) = default;
};

// The update page's logic: records the user's choice on one remote legal update through the remote legal
// state, one choice at a time. Declining a "bootstrap" update keeps the page (and the block) with the
// declined text; every other successful choice is done.
class RemoteLegalUpdateViewModel final : public ScreenStateHolder<RemoteLegalUpdatePageState> {
    Q_OBJECT

public:
    static constexpr const char *kSaveFailedText = "无法保存选择，请重试";

    // Records accept (true) or decline / dismiss (false).
    using Choose = std::function<QCoro::Task<void>(bool accept)>;

    RemoteLegalUpdateViewModel(QString slot, Choose choose, std::function<void()> onDone, QObject *parent = nullptr);

    // Ignored while saving.
    void choose(bool accept);

    [[nodiscard]] const QString &slot() const { return m_slot; }
    [[nodiscard]] bool blocksBack() const { return m_slot == QLatin1String("bootstrap"); }

protected:
    // Every failure shows the one fixed text.
    void showActionError(const QString &message) override;

private:
    QCoro::Task<void> chooseBody(ScreenAction &action, bool accept);

    QString m_slot;
    Choose m_choose;
    std::function<void()> m_onDone;
};

// The body text of the update page for an update of this scope.
[[nodiscard]] QString remoteLegalUpdateBodyText(const QString &scope, bool requiresConsent);
