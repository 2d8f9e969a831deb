#pragma once
// The four layout levels of a position code (widths, cumulative ends, titles) read from the
// configuration table, and the checks on a position code: stored children, stored parent,
// valid length.
#include <QString>
#include <QVariant>

namespace QTR_RTLocator {

extern int gLongitudNivel1, gLongitudNivel2, gLongitudNivel3, gLongitudNivel4;
extern int gLongitudCodigo;   // sum of the four widths
extern int gFinNivel1, gFinNivel2, gFinNivel3, gFinNivel4;
extern int gLongitudMaxima;   // equal to gFinNivel4
extern QString gTituloNivel1, gTituloNivel2, gTituloNivel3, gTituloNivel4;
extern QString gArticuloNivel1, gArticuloNivel2, gArticuloNivel3, gArticuloNivel4;
extern QString gPluralNivel1, gPluralNivel2, gPluralNivel3, gPluralNivel4;

// Reads the level settings (creating missing ones with their defaults) and fills every global.
void InicializaNiveles();
// The reading part of InicializaNiveles: widths, titles, articles and plurals.
void LeeConfiguracionNiveles();

// True when the depot has a stored position whose code begins with codigo and is longer.
// Dashes are removed from codigo, also in the caller's variable.
bool ExisteNivelInferior(QString &codigo, const QString &deposito);
// True when the parent of codigo is stored for the depot; motivo becomes "Imputable" when
// that parent is not a grouping position, else "".
bool ExistePosicionSuperior(const QString &codigo, const QString &deposito, QString &motivo);
// The code of the level above: the code cut at the end of the level before its own, trimmed;
// "" for a code of the first level or of no level's length.
QString CodigoSuperior(const QString &codigo);
// True when the length of the trimmed code is the end of some level.
bool EsLongitudValida(const QString &codigo);

} // namespace QTR_RTLocator
