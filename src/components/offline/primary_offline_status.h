#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class OfflineImageScope;
class OfflineStatusSource;
class QTimer;

// Wraps the main shell's tab content and connects it to the primary page cache: asks the cache to re-check
// the visible tab on returning to the foreground, on tab changes and every 30 s; applies fresh content by
// asking the tab to reload quietly (held back while the tab is scrolled down); shows a toast when an old copy
// is shown; and degrades the images below while it is. With the cache off it starts no timer, shows no toast
// and never degrades images. Reloads leave as intents for the shell to route.
class PrimaryOfflineStatus final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRecheckIntervalMs = 30'000;
    static constexpr int kTopSlackPx = 2; // an offset of at most this counts as the top

    struct Section {
        QString name;
        int tabIndex = 0;
    };

    PrimaryOfflineStatus(QString location, QWidget *child, QWidget *parent = nullptr);
    ~PrimaryOfflineStatus() override;

    // Exact match of the five primary locations; none for any other.
    [[nodiscard]] static std::optional<Section> sectionOf(const QString &location);

    // The cache instance of the provider; the same instance again changes nothing.
    void setSource(std::shared_ptr<OfflineStatusSource> source);
    [[nodiscard]] const std::shared_ptr<OfflineStatusSource> &source() const { return m_source; }
    void setLocation(const QString &location);
    [[nodiscard]] const QString &location() const { return m_location; }
    // Follows AppForeground (false: hidden or minimised); a return to the foreground re-checks the tab. Public
    // for the shell and tests.
    void setForeground(bool inForeground);
    [[nodiscard]] bool isForeground() const { return m_foreground; }
    // A vertical scroll position below this view (scroll areas below are followed on their own).
    void reportVerticalScroll(int offset);

    [[nodiscard]] OfflineImageScope *imageScope() const { return m_scope; }
    [[nodiscard]] bool hasTimer() const;
    [[nodiscard]] QSet<QString> pendingKeys() const { return m_pending; }

    static inline const QString kStaleToast = QStringLiteral("暂未更新，显示上次内容");

Q_SIGNALS:
    // Fresh content for a tab other than messages: the shell calls PrimaryTabRefresh::requestRefresh(tab, true).
    void backgroundTabRefreshRequested(int tab);
    // Fresh content for messages: the shell invalidates the offline friend list and refreshes the
    // conversation list without waiting.
    void conversationsRefreshRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onChanges(const QString &section);
    void onTick();
    void applySection(const QString &section);
    void rebuild();
    void scheduleNotice();
    [[nodiscard]] QString viewKey(const QString &section) const;
    void followScrollAreas(QObject *root);
    [[nodiscard]] bool sourceEnabled() const;

    QString m_location;
    std::shared_ptr<OfflineStatusSource> m_source;
    QList<QMetaObject::Connection> m_sourceConnections;
    QTimer *m_timer = nullptr;
    OfflineImageScope *m_scope = nullptr;
    bool m_foreground = true;
    QHash<QString, bool> m_scrolled;
    QSet<QString> m_pending;
    QSet<const QObject *> m_followed;
};
