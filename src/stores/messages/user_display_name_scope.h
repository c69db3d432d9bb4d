#pragma once

#include "stores/messages/user_display_names.h"

#include <QPointer>
#include <QWidget>

class ProviderContainer;

// Carries the display-name lookup to every view below it and keeps the friend remarks loaded: once per session
// start (identity or sign-in change) and fully again, with the friend list, whenever the application returns
// to the foreground. The root view places it around every page.
class UserDisplayNameScope final : public QWidget {
    Q_OBJECT

public:
    UserDisplayNameScope(QWidget *child, ProviderContainer &container, QWidget *parent = nullptr);
    ~UserDisplayNameScope() override;

    [[nodiscard]] const UserDisplayNames &names() const { return m_names; }
    [[nodiscard]] QWidget *child() const { return m_child; }

    // The nearest scope above the view (the view itself included), or none.
    [[nodiscard]] static UserDisplayNameScope *of(const QWidget *view);

Q_SIGNALS:
    // A new lookup: every view that shows a person shows it again.
    void namesChanged();

private:
    void scheduleLoad();
    void load(bool refresh);

    ProviderContainer &m_container;
    QPointer<QWidget> m_child;
    UserDisplayNames m_names;
    bool m_loadScheduled = false;
};
