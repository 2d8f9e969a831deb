#pragma once
// The large demo depot: halls, aisles, positions and levels all placed and coloured, with
// notes, articles and the stock balances of the occupied levels, written as native SQLite text.
#include <QString>

namespace schema {

// Code of the large demo depot; its description sorts first in the depot list.
inline constexpr char kDepositoGrande[] = "0003";

// INSERT statements for the depot, its positions, notes, articles and balances. The same
// text on every call: the occupancy comes from a fixed pseudo-random sequence.
QString ScriptDepositoDemo();

} // namespace schema
