#pragma once

#include <nlohmann/json.hpp>

// The JSON value of the code base. It keeps key order and tells 3 from 3.0; both show in texts we
// hash, store or send, so QJsonObject (which sorts keys) is never used for those.
using Json = nlohmann::ordered_json;
