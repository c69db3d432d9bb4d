/*
 * Keeps the interest tags in one flat table and rebuilds their grouping by category on reading.
 * Each row carries its category's code and name along with a running position, so seed needs one
 * insert per interest and no second table. createSchema has to run before the rest, since the
 * other methods work on its table.
 */
#include "api/me/interest_catalog.h"

#include "store/database.h"

InterestCatalog::InterestCatalog(Database &db)
    : m_db(db)
{
}

void InterestCatalog::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS interest_options ("
              " id TEXT PRIMARY KEY, name TEXT NOT NULL, category_code TEXT NOT NULL, category_name TEXT NOT NULL,"
              " position INTEGER NOT NULL)");
}

void InterestCatalog::seed(const Json &world)
{
    if (!world.is_object())
        return;
    // Counts on across categories instead of restarting: with categories of 3 and 2 interests the
    // rows get 0 to 2 and 3 to 4. A category without interests leaves no row, so categories() does
    // not list it.
    qint64 position = 0;
    for (const Json &category : world.value("categories", Json::array())) {
        const QString code = json::string(category, "code").value_or(QString());
        const QString name = json::string(category, "name").value_or(QString());
        for (const Json &interest : category.value("interests", Json::array())) {
            m_db.run("INSERT INTO interest_options (id, name, category_code, category_name, position) VALUES (?, ?, ?, ?, ?)",
                json::string(interest, "id").value_or(QString()), json::string(interest, "name").value_or(QString()),
                code, name, position++);
        }
    }
}

Json InterestCatalog::categories() const
{
    Json categories = Json::array();
    for (const SqlRow &row :
        m_db.rows("SELECT id, name, category_code, category_name FROM interest_options ORDER BY position")) {
        const std::string code = json::utf8(row.text("category_code"));
        // A new group opens when the code differs from the last group's. This relies on the order
        // by position, which keeps a category's rows adjacent; in another order the same category
        // would appear twice.
        if (categories.empty() || categories.back()["code"] != code) {
            Json category = Json::object();
            category["code"] = code;
            category["name"] = json::utf8(row.text("category_name"));
            category["interests"] = Json::array();
            categories.push_back(std::move(category));
        }
        Json option = Json::object();
        option["id"] = json::utf8(row.text("id"));
        option["name"] = json::utf8(row.text("name"));
        categories.back()["interests"].push_back(std::move(option));
    }
    return categories;
}

Json InterestCatalog::interests(const Json &ids) const
{
    Json interests = Json::array();
    if (!ids.is_array())
        return interests;
    for (const Json &id : ids) {
        if (!id.is_string())
            continue;
        const std::optional<SqlRow> row = m_db.row("SELECT id, name FROM interest_options WHERE id = ?", json::text(id.get<std::string>()));
        // An id the catalogue does not hold is left out, so the answer can be shorter than the
        // list given.
        if (!row)
            continue;
        Json interest = Json::object();
        interest["id"] = json::utf8(row->text("id"));
        interest["name"] = json::utf8(row->text("name"));
        interests.push_back(std::move(interest));
    }
    return interests;
}

bool InterestCatalog::knows(const QString &id) const
{
    return m_db.scalar(0, "SELECT 1 FROM interest_options WHERE id = ?", id) == 1;
}
