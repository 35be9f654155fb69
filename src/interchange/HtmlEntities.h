#pragma once

#include <QLatin1StringView>
#include <QString>

// The characters HTML's named character reference `name` (without "&" and ";") stands for, from
// the whole table of the HTML standard; empty when HTML has no such name.
QString namedCharacterReference(QLatin1StringView name);
