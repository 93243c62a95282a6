#pragma once

#include <string>

#include "store/SqliteUserDefault.h"

// The conversions between stored values and what a getter asks for (documented on UserDefault).
namespace engine::storevalue {

[[nodiscard]] const char* typeName(StoreType type);
[[nodiscard]] std::string text(const SqliteUserDefault::Value& v);
[[nodiscard]] bool toBool(const SqliteUserDefault::Value& v, bool def);
[[nodiscard]] int toInt(const SqliteUserDefault::Value& v, int def);
[[nodiscard]] float toFloat(const SqliteUserDefault::Value& v, float def);

}  // namespace engine::storevalue
