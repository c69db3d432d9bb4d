/*
 * Sits between a page cache and the tab content: source signals, a timer, location changes and
 * foreground changes come in, and re-checks, refresh signals, a toast and the degraded flag go
 * out. A change reported by the source is applied at once when its view is at the top, else
 * remembered under a key and applied when the scroll offset returns there. Scroll offsets come
 * from the scroll areas found below this widget, which an event filter keeps up to date as widgets
 * are added. Nearly every path first maps m_location to a section, and a location without one does
 * nothing.
 */
#include "components/offline/primary_offline_status.h"

#include "components/common/nuvo_toast.h"
#include "components/offline/offline_image_scope.h"
#include "platform/lifecycle/app_foreground.h"
#include "stores/offline/offline_status_source.h"

#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

PrimaryOfflineStatus::PrimaryOfflineStatus(QString location, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_location(std::move(location))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scope = new OfflineImageScope(child, false, this);
    layout->addWidget(m_scope);
    // Covers the widgets that exist by now; those added later come in through eventFilter().
    followScrollAreas(m_scope);
    AppForeground &foreground = AppForeground::instance();
    // The two signals below report only changes, so the starting state has to be read once.
    m_foreground = foreground.isInForeground();
    connect(&foreground, &AppForeground::resumed, this, [this] { setForeground(true); });
    connect(&foreground, &AppForeground::wentToBackground, this, [this] { setForeground(false); });
}

PrimaryOfflineStatus::~PrimaryOfflineStatus()
{
    for (const auto &connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    // The followed widgets are our children and outlive this body; their destroyed() must not reach us.
    for (const QObject *followed : std::as_const(m_followed))
        disconnect(followed, nullptr, this, nullptr);
}

std::optional<PrimaryOfflineStatus::Section> PrimaryOfflineStatus::sectionOf(const QString &location)
{
    static const QHash<QString, Section> sections {
        { QStringLiteral("/home"), { QStringLiteral("home"), 0 } },
        { QStringLiteral("/discover"), { QStringLiteral("discover"), 1 } },
        { QStringLiteral("/groups"), { QStringLiteral("groups"), 2 } },
        { QStringLiteral("/messages"), { QStringLiteral("messages"), 3 } },
        { QStringLiteral("/mine"), { QStringLiteral("mine"), 4 } },
    };
    const auto found = sections.constFind(location);
    if (found == sections.constEnd())
        return std::nullopt;
    return *found;
}

bool PrimaryOfflineStatus::sourceEnabled() const
{
    return m_source && m_source->isEnabled();
}

bool PrimaryOfflineStatus::hasTimer() const
{
    return m_timer && m_timer->isActive();
}

void PrimaryOfflineStatus::setSource(std::shared_ptr<OfflineStatusSource> source)
{
    if (source == m_source)
        return;
    for (const auto &connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    // The old timer goes at once, so that it cannot tick against the new source; hasTimer() then
    // stays false unless the new source is enabled.
    delete m_timer;
    m_timer = nullptr;
    m_source = std::move(source);
    if (m_source) {
        m_sourceConnections.append(
            connect(m_source.get(), &OfflineStatusSource::changes, this, &PrimaryOfflineStatus::onChanges));
        m_sourceConnections.append(
            connect(m_source.get(), &OfflineStatusSource::stateChanged, this, &PrimaryOfflineStatus::rebuild));
        if (m_source->isEnabled()) {
            m_timer = new QTimer(this);
            m_timer->setInterval(kRecheckIntervalMs);
            connect(m_timer, &QTimer::timeout, this, &PrimaryOfflineStatus::onTick);
            m_timer->start();
        }
    }
    rebuild();
}

void PrimaryOfflineStatus::setLocation(const QString &location)
{
    if (location == m_location)
        return;
    m_location = location;
    const auto section = sectionOf(location);
    // Only a tab change passes true to revalidate(); the timer and the return to the foreground
    // pass false. The section is the new one, as m_location is already set.
    if (m_foreground && section && m_source)
        m_source->revalidate(section->name, true);
    rebuild();
}

void PrimaryOfflineStatus::setForeground(bool inForeground)
{
    // Only the step from background to foreground counts, so a repeated true does nothing. The new
    // state is stored before any return, because onTick() and the queued notice of rebuild() both
    // read it.
    const bool returned = inForeground && !m_foreground;
    m_foreground = inForeground;
    const auto section = sectionOf(m_location);
    if (!returned || !section)
        return;
    rebuild();
    if (m_source)
        m_source->revalidate(section->name, false);
}

void PrimaryOfflineStatus::onTick()
{
    const auto section = sectionOf(m_location);
    // Unlike the other two triggers, a tick asks only for a section that the source lists as
    // stale.
    if (m_foreground && section && m_source && m_source->staleSections().contains(section->name))
        m_source->revalidate(section->name, false);
}

// Joins scope, generation, section and visible view with colons: scope "a", generation 3 and view
// "joined" of groups give "a:3:groups:joined". When one part changes the key changes too, so
// scroll flags and held-back refreshes stored under the old key no longer apply. Without a source
// it is ":0:groups:groups".
QString PrimaryOfflineStatus::viewKey(const QString &section) const
{
    const QString scope = m_source ? m_source->scope().value_or(QString()) : QString();
    const qint64 generation = m_source ? m_source->generation() : 0;
    const QString view = m_source ? m_source->visibleView(section) : section;
    return QStringList { scope, QString::number(generation), section, view }.join(QLatin1Char(':'));
}

void PrimaryOfflineStatus::onChanges(const QString &section)
{
    const QString key = viewKey(section);
    // A view that has reported no offset yet counts as being at the top. As m_pending is a set,
    // several changes while scrolled lead to one refresh.
    if (m_scrolled.value(key, false)) {
        m_pending.insert(key);
        return;
    }
    applySection(section);
}

void PrimaryOfflineStatus::applySection(const QString &section)
{
    if (section == QLatin1String("messages")) {
        Q_EMIT conversationsRefreshRequested();
        return;
    }
    // The result of sectionOf() is used unchecked below, so each location listed here must also be
    // in its table. A section that matches none emits nothing.
    for (const QString &location : { QStringLiteral("/home"), QStringLiteral("/discover"), QStringLiteral("/groups"),
             QStringLiteral("/mine") }) {
        const auto known = sectionOf(location);
        if (known->name == section) {
            Q_EMIT backgroundTabRefreshRequested(known->tabIndex);
            return;
        }
    }
}

void PrimaryOfflineStatus::reportVerticalScroll(int offset)
{
    const auto section = sectionOf(m_location);
    if (!section)
        return;
    const QString key = viewKey(section->name);
    const bool scrolled = offset > kTopSlackPx;
    m_scrolled.insert(key, scrolled);
    // While scrolled, the test stops before remove(), so the held-back entry stays. At the top,
    // remove() is true only if there was one and takes it out, so it is applied once: offsets 3,
    // 2, 0 after a change refresh at the 2 and not again at the 0.
    if (scrolled || !m_pending.remove(key))
        return;
    // After the current frame, and only while still here.
    const QString name = section->name;
    QTimer::singleShot(0, this, [this, name] { applySection(name); });
}

void PrimaryOfflineStatus::rebuild()
{
    const auto section = sectionOf(m_location);
    const bool failure = section && m_source && m_source->hasVisibleFailure(section->name);
    // The flag is also cleared here, when the failure is over or the new tab has none. Setting the
    // same value again emits nothing.
    m_scope->setDegraded(sourceEnabled() && failure);
    if (failure)
        scheduleNotice();
}

void PrimaryOfflineStatus::scheduleNotice()
{
    // Held weakly, the source is not kept alive by the queued call, and one replaced by
    // setSource() in the meantime shows no toast. The section is looked up again when the call
    // runs, so it is that of the tab visible then.
    const std::weak_ptr<OfflineStatusSource> built = m_source;
    QTimer::singleShot(0, this, [this, built] {
        const auto section = sectionOf(m_location);
        const auto cache = built.lock();
        if (!m_foreground || !section || !cache || cache != m_source)
            return;
        // Asked last, so that a call dropped by the checks above never reaches the source's
        // notice.
        if (cache->takeFailureNotice(section->name))
            NuvoToast::show(this, kStaleToast);
    });
}

void PrimaryOfflineStatus::followScrollAreas(QObject *root)
{
    // A second visit would connect the scroll bar twice and report each movement twice.
    if (!root || m_followed.contains(root))
        return;
    m_followed.insert(root);
    root->installEventFilter(this);
    // The entry must go with the widget: a new one created at the same address would otherwise be
    // taken for followed and skipped. Only the address is used here, as the object is already
    // being destroyed.
    connect(root, &QObject::destroyed, this, [this](QObject *gone) { m_followed.remove(gone); });
    if (auto *area = qobject_cast<QAbstractScrollArea *>(root)) {
        // Horizontal scrolling says nothing about being at the top.
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { reportVerticalScroll(value); });
    }
    for (QObject *child : root->children()) {
        if (child->isWidgetType())
            followScrollAreas(child);
    }
}

bool PrimaryOfflineStatus::eventFilter(QObject *watched, QEvent *event)
{
    // ChildAdded comes while the child is still being constructed (no scroll area yet); polishing comes after.
    if (event->type() == QEvent::ChildPolished) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child && child->isWidgetType())
            followScrollAreas(child);
    }
    // The filter only watches; the event still goes on to the child's parent as usual.
    return QWidget::eventFilter(watched, event);
}
