#pragma once

#include "api/profile/cobo_id_settings.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CoboIdRepository;

struct CoboIdSheetState final {
    std::optional<CoboIdSettings> settings;
    bool loading = true;
    bool saving = false;
    std::optional<QString> error;

    friend bool operator==(const CoboIdSheetState &, const CoboIdSheetState &) = default;
};

// The CoBo ID sheet: loads the ID's settings, checks a new ID, asks the user to confirm it and changes it over the
// ID the user saw. A conflict (40901, 40904) reads the settings again keeping the typed ID; an uncertain outcome
// keeps the sheet open so the same change can be sent again. Every step after a wait asks isActive (the caller
// is still shown and still belongs to the account it opened the sheet for) and drops its result otherwise.
class CoboIdSheetViewModel final : public ScreenStateHolder<CoboIdSheetState> {
    Q_OBJECT

public:
    // The confirmation dialog: title and message; true when the user confirmed.
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString message)>;

    struct Dependencies {
        std::shared_ptr<CoboIdRepository> repository;
        std::function<bool()> isActive;
        Confirm confirm;
    };

    explicit CoboIdSheetViewModel(Dependencies dependencies, QObject *parent = nullptr);

    // keepInput: the typed ID stays (after a conflict); otherwise the fetched ID replaces it.
    [[nodiscard]] QCoro::Task<void> load(bool keepInput = false);
    // The typed ID; closes with the new settings, closes without a result when unchanged, or stays with an error.
    [[nodiscard]] QCoro::Task<void> save(QString typed);

    [[nodiscard]] QString title() const;
    // The muted lines under the input.
    [[nodiscard]] QString hint() const;
    [[nodiscard]] std::optional<QString> cooldownLine() const;
    // "2026年3月5日 08:07" in local time.
    [[nodiscard]] static QString nextChangeText(const Instant &time);

    static constexpr const char16_t *kLoadFailed = u"暂时无法获取修改信息，请稍后重试";
    static constexpr const char16_t *kInvalidId = u"请使用 6～20 位字母、数字或下划线，并以字母开头";
    static constexpr const char16_t *kUncertain = u"暂时未能确认保存结果，请重试。重复提交不会重复计算修改间隔。";
    static constexpr const char16_t *kUnknownFailure = u"暂时未能确认保存结果，请稍后重试";

Q_SIGNALS:
    // The input shows this ID now (after a load that does not keep the typed one).
    void inputReplaced(const QString &text);
    // The sheet closes: with the new settings after a change, with none otherwise.
    void closeRequested(const std::optional<CoboIdSettings> &changed);

protected:
    void showActionError(const QString &message) override;

private:
    void update(const std::function<void(CoboIdSheetState &)> &change);
    [[nodiscard]] bool active() const { return !m_deps.isActive || m_deps.isActive(); }

    Dependencies m_deps;
};
