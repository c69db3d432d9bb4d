#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ContentDispositionBody;
class ContentDispositionViewModel;
class QStackedLayout;
class RouteNavigator;
struct ModerationCase;

// Stands where a screen shows that a post could not be found: when the signed-in user has a moderation case
// about the post, the case is shown instead of the fallback view. It never shows an error of its own: while the
// case loads, when there is none and when it cannot be read, the fallback shows unchanged. "刷新状态" has the
// holder read the case again and then emits statusRefreshed (the screen reloads its post).
class ContentDispositionView final : public QWidget {
    Q_OBJECT

public:
    ContentDispositionView(
        std::shared_ptr<ContentDispositionViewModel> model, QWidget *fallback, QWidget *parent = nullptr);
    ~ContentDispositionView() override;

    [[nodiscard]] qint64 postId() const;
    [[nodiscard]] QWidget *fallback() const { return m_fallback; }
    // The case body while a case is shown, else null.
    [[nodiscard]] ContentDispositionBody *body() const;

    // Opens the feedback form with the dispute's prefix, as the disposition screens do.
    static QCoro::Task<void> openDispute(QPointer<RouteNavigator> navigator, QString prefix);

Q_SIGNALS:
    void disputeRequested(const QString &prefix);
    // "刷新状态" was pressed; the case is being read again.
    void statusRefreshed();

private:
    void showCase(const std::optional<ModerationCase> &found);
    void refresh();

    std::shared_ptr<ContentDispositionViewModel> m_model;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_fallback = nullptr;
    QPointer<ContentDispositionBody> m_body;
};
