#pragma once

#include "components/common/nuvo_icons.h"

#include <QString>
#include <QWidget>

#include <exception>

class AsyncBody;
class NuvoLabel;
class QLabel;
template<class T> class AsyncValue;

// How a record that could not be read is told: access denied (HTTP 403 or 404, business code 40301 or 40401)
// gets the lock and a hint to go back to the list; every other failure the cloud and the companion failure text.
struct CompanionRecordFailure final {
    bool denied = false;
    NuvoIconShape icon = NuvoIconShape::CloudOff;
    QString title;
    QString hint;

    [[nodiscard]] static CompanionRecordFailure of(const std::exception_ptr &error);
};

// One record of a companion screen as a view, whatever its type: a centred spinner while it loads or reloads (the
// data view is not kept meanwhile), the view made from the data, or on failure a centred, scrollable panel with the
// failure's icon, title and hint and "重新加载", which asks for retryRequested.
class CompanionRecordAsync final : public QWidget {
    Q_OBJECT

public:
    enum class Shown { loading, failure, content };

    explicit CompanionRecordAsync(QWidget *parent = nullptr);

    // The value is a holder's snapshot: the caller includes its definition.
    template<class T, class Build> void show(const AsyncValue<T> &value, Build build)
    {
        if (value.isLoading())
            showLoading();
        else if (value.hasError())
            showFailure(value.error());
        else
            showContent(build(value.value()));
    }

    void showLoading();
    void showFailure(const std::exception_ptr &error);
    // Takes the content; an earlier content goes away unless it is the same one.
    void showContent(QWidget *content);

    [[nodiscard]] Shown shown() const { return m_shown; }
    [[nodiscard]] const CompanionRecordFailure &failure() const { return m_failure; }
    [[nodiscard]] QWidget *content() const;

Q_SIGNALS:
    void retryRequested();

private:
    AsyncBody *m_body = nullptr;
    QLabel *m_icon = nullptr;
    NuvoLabel *m_title = nullptr;
    NuvoLabel *m_hint = nullptr;
    CompanionRecordFailure m_failure;
    Shown m_shown = Shown::loading;
};
