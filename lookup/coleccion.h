#pragma once
// A collection of the lookups' results: the values picked, the columns asked for. An empty
// optional is "Nothing" (no collection at all), which is not the same as an empty one.
#include <QStringList>
#include <optional>

using Coleccion = std::optional<QStringList>;
