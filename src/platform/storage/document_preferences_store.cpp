/*
 * Serves typed preferences from one JSON object in memory and hands the whole object to the
 * subclass's persist() at each change. Reads go through find() and convert nothing: a value of
 * another type reads as none, just like a missing key. The typed setters build a JSON value and
 * pass it to setValue(). A write that persist() reports as failed leaves the object with its
 * earlier values, so memory and storage stay in step.
 */
#include "platform/storage/document_preferences_store.h"

#include <cmath>
#include <limits>

namespace {

std::string toKey(const QString &key)
{
    return key.toStdString();
}

} // namespace

// Anything but an object, such as an array or null, is replaced by an empty object, because the
// lookups and writes below work by key.
DocumentPreferencesStore::DocumentPreferencesStore(Json values)
    : m_values(values.is_object() ? std::move(values) : Json::object())
{
}

// The pointer leads into m_values, so it must be used before the next write.
const Json *DocumentPreferencesStore::find(const QString &key) const
{
    const auto it = m_values.find(toKey(key));
    return it == m_values.end() ? nullptr : &*it;
}

std::optional<bool> DocumentPreferencesStore::getBool(const QString &key) const
{
    const Json *value = find(key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<qint64> DocumentPreferencesStore::getInt(const QString &key) const
{
    const Json *value = find(key);
    if (!value)
        return std::nullopt;
    // Negative numbers and values stored by setInt() are signed and come through here.
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<qint64>();
    // The JSON parser reads every non-negative integer as unsigned.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        // Beyond the signed range the cast would change the value: 9223372036854775807 is
        // returned, 9223372036854775808 gives none.
        if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return static_cast<qint64>(unsignedValue);
    }
    return std::nullopt;
}

std::optional<double> DocumentPreferencesStore::getDouble(const QString &key) const
{
    const Json *value = find(key);
    // Only numbers stored as floating point count: 3.0 is returned, while an integer 3 gives none.
    if (!value || !value->is_number_float())
        return std::nullopt;
    return value->get<double>();
}

std::optional<QString> DocumentPreferencesStore::getString(const QString &key) const
{
    const Json *value = find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string &>());
}

std::optional<QStringList> DocumentPreferencesStore::getStringList(const QString &key) const
{
    const Json *value = find(key);
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList list;
    list.reserve(static_cast<qsizetype>(value->size()));
    for (const Json &item : *value) {
        // One item of another type voids the whole list, so callers never get a shortened one; an
        // empty array gives an empty list.
        if (!item.is_string())
            return std::nullopt;
        list.append(QString::fromStdString(item.get_ref<const std::string &>()));
    }
    return list;
}

bool DocumentPreferencesStore::contains(const QString &key) const
{
    return find(key) != nullptr;
}

QStringList DocumentPreferencesStore::keys() const
{
    QStringList result;
    result.reserve(static_cast<qsizetype>(m_values.size()));
    for (const auto &[key, value] : m_values.items())
        result.append(QString::fromStdString(key));
    return result;
}

bool DocumentPreferencesStore::setBool(const QString &key, bool value)
{
    return setValue(key, Json(value));
}

bool DocumentPreferencesStore::setInt(const QString &key, qint64 value)
{
    return setValue(key, Json(static_cast<std::int64_t>(value)));
}

bool DocumentPreferencesStore::setDouble(const QString &key, double value)
{
    // JSON has no form for NaN or infinity, so they are refused before the stored value is
    // touched.
    if (!std::isfinite(value))
        return false;
    return setValue(key, Json(value));
}

bool DocumentPreferencesStore::setString(const QString &key, const QString &value)
{
    return setValue(key, Json(value.toStdString()));
}

bool DocumentPreferencesStore::setStringList(const QString &key, const QStringList &value)
{
    Json array = Json::array();
    for (const QString &item : value)
        array.push_back(item.toStdString());
    return setValue(key, std::move(array));
}

// Changes in place and undoes on failure: copying the whole object per write would double the cost
// of every write once the page cache fills the store.
bool DocumentPreferencesStore::setValue(const QString &key, Json value)
{
    const std::string name = toKey(key);
    const auto it = m_values.find(name);
    if (it == m_values.end()) {
        m_values.emplace(name, std::move(value));
        if (persist(m_values))
            return true;
        // The key was not there before, so undoing means removing it, not restoring a value.
        m_values.erase(name);
        return false;
    }
    // The old value is kept aside while persist() sees the new one: if changing 1 to 2 fails to
    // persist, 1 is put back and the call returns false.
    Json previous = std::exchange(*it, std::move(value));
    if (persist(m_values))
        return true;
    m_values[name] = std::move(previous);
    return false;
}

bool DocumentPreferencesStore::remove(const QString &key)
{
    const std::string name = toKey(key);
    // A missing key is already the wanted result, so this succeeds without a write.
    if (!m_values.contains(name))
        return true;
    // The copy keeps the key's place should the write fail.
    Json next = m_values;
    next.erase(name);
    if (!persist(next))
        return false;
    // Replaced only after persist() succeeded; until then readers still find the key.
    m_values = std::move(next);
    return true;
}

bool DocumentPreferencesStore::clear()
{
    // With nothing stored there is nothing to write, and the call reports success.
    if (m_values.empty())
        return true;
    const Json empty = Json::object();
    // The empty object is persisted first, so a failure leaves every value in memory.
    if (!persist(empty))
        return false;
    m_values = empty;
    return true;
}
