// libFuzzer entry: arbitrary text through the SQL Server translator must neither crash nor hang.
#include "ado/traductorsqlserver.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        ADODB::TraductorSqlServer::Traduce(texto);
        ADODB::TraductorSqlServer::TablaBase(texto);
    } catch (const ADODB::ErrorTraduccion &) {
    }
    return 0;
}
