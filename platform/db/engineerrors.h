#pragma once
// The file engine's errors in the program's language: every text the engine
// gives reaches the user through here.
#include <QString>

namespace platform::db {

// The description of an engine result code (primary or extended), with the
// object the engine names where it names one: "no such table: tovar_code"
// becomes "Не найдена таблица или запрос 'tovar_code'.". `engineMessage` is
// the engine's own text for the same failure.
QString EngineDescription(int code, const QString& engineMessage);

}  // namespace platform::db
