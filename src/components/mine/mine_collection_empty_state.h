#pragma once

#include "components/common/nuvo_icons.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// A collection with nothing to show: the icon on a light-green disc, a bold title and a grey message, centred.
// withRetry() adds a "重新加载" button below it, the layout of the error state.
class MineCollectionEmptyState final : public QWidget {
    Q_OBJECT

public:
    MineCollectionEmptyState(NuvoIconShape icon, const QString &title, const QString &message,
        QWidget *parent = nullptr);

    void setTexts(NuvoIconShape icon, const QString &title, const QString &message);
    // Adds the retry button (once) that runs retry.
    MineCollectionEmptyState *withRetry(std::function<void()> retry);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString message() const;
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }

private:
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
};

// The error state of a collection: the empty state with a cloud-off icon, the given title, the fixed message
// and the "重新加载" button.
struct MineCollectionErrorState final {
    static inline const QString kMessage = QStringLiteral("网络异常或服务暂时不可用，请稍后重试。");

    [[nodiscard]] static MineCollectionEmptyState *create(
        const QString &title, std::function<void()> retry, QWidget *parent = nullptr);
};
