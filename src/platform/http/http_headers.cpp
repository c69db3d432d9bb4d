/*
 * Keeps header fields in one ordered list whose names compare without case. Setting a field
 * replaces what is there, adding one allows repeats, and lookups scan from the front, so an absent
 * name and an empty value differ only through the optional result.
 */
#include "platform/http/http_headers.h"

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries)
{
    for (const auto &entry : entries)
        set(entry.first, entry.second);
}

// The first match is overwritten in place, spelling included, and later matches are erased:
// setting a to 9 in A:1, B:2, a:3 leaves a:9, B:2.
void HttpHeaders::set(const QString &name, const QString &value)
{
    bool placed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!sameName(it->first, name)) {
            ++it;
        } else if (!placed) {
            it->first = name;
            it->second = value;
            placed = true;
            ++it;
        } else {
            it = m_entries.erase(it);
        }
    }
    if (!placed)
        m_entries.append({ name, value });
}

void HttpHeaders::add(const QString &name, const QString &value)
{
    m_entries.append({ name, value });
}

void HttpHeaders::remove(const QString &name)
{
    m_entries.removeIf([&name](const Entry &entry) { return sameName(entry.first, name); });
}

// Going through set() means a name repeated in other keeps just its last value.
void HttpHeaders::merge(const HttpHeaders &other)
{
    for (const auto &entry : other.m_entries)
        set(entry.first, entry.second);
}

bool HttpHeaders::contains(const QString &name) const
{
    return get(name).has_value();
}

std::optional<QString> HttpHeaders::get(const QString &name) const
{
    for (const auto &entry : m_entries) {
        if (sameName(entry.first, name))
            return entry.second;
    }
    return std::nullopt;
}

QString HttpHeaders::value(const QString &name) const
{
    return get(name).value_or(QString());
}

QList<QString> HttpHeaders::values(const QString &name) const
{
    QList<QString> found;
    for (const auto &entry : m_entries) {
        if (sameName(entry.first, name))
            found.append(entry.second);
    }
    return found;
}
