// crea_base_demo <file>: creates the demo database file (schema, configuration and demo data).
#include "platform/errorvb.h"
#include "schema/basedemo.h"

#include <QString>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: crea_base_demo <archivo>\n");
        return 2;
    }
    const QString archivo = QString::fromLocal8Bit(argv[1]);
    try {
        schema::CreaBaseDemo(archivo);
    } catch (const plataforma::ErrorVB &e) {
        std::fprintf(stderr, "crea_base_demo: %s\n", qPrintable(e.Description));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "crea_base_demo: %s\n", e.what());
        return 1;
    }
    std::printf("creada %s\n", qPrintable(archivo));
    return 0;
}
