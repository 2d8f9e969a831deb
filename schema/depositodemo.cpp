#include "schema/depositodemo.h"

#include "database/textosql.h"

#include <QStringList>

#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace schema {
namespace {

// Stored colours have red in the low byte.
constexpr long Rgb(int r, int g, int b)
{
    return long(r) | (long(g) << 8) | (long(b) << 16);
}

struct Articulo {
    const char *codigo;
    const char *descripcion;
    const char *rubro;
    const char *marca;
    const char *familia;
    const char *unidad;
    double precio;
    int capacidad;   // what one rack level holds, in the article's unit
};

const Articulo kArticulos[] = {
    {"ART101", "Harina 0000 1 kg", "01", "M3", "0101", "CJ", 950, 60},
    {"ART102", "Harina leudante 1 kg", "01", "M3", "0101", "CJ", 1100, 60},
    {"ART103", "Fideos tallarin 500 g", "01", "M4", "0102", "CJ", 780, 80},
    {"ART104", "Fideos mostachol 500 g", "01", "M4", "0102", "CJ", 780, 80},
    {"ART105", "Arroz largo fino 1 kg", "01", "M5", "0103", "CJ", 1350, 70},
    {"ART106", "Lentejas 400 g", "01", "M5", "0103", "CJ", 990, 90},
    {"ART107", "Tomate triturado 520 g", "01", "M6", "0104", "CJ", 640, 75},
    {"ART108", "Arvejas en lata 300 g", "01", "M6", "0104", "CJ", 520, 90},
    {"ART109", "Aceite de girasol 1,5 l", "01", "M7", "0105", "CJ", 2400, 50},
    {"ART110", "Mayonesa 500 g", "01", "M7", "0105", "CJ", 1450, 70},
    {"ART111", "Galletitas de agua 300 g", "01", "M8", "0106", "CJ", 870, 100},
    {"ART112", "Galletitas dulces 400 g", "01", "M8", "0106", "CJ", 1150, 100},
    {"ART201", "Gaseosa cola 2,25 l", "02", "M9", "0201", "CJ", 1900, 40},
    {"ART202", "Gaseosa lima limon 2,25 l", "02", "M9", "0201", "CJ", 1850, 40},
    {"ART203", "Agua mineral sin gas 2 l", "02", "M10", "0202", "CJ", 820, 45},
    {"ART204", "Agua con gas 1,5 l", "02", "M10", "0202", "CJ", 760, 50},
    {"ART205", "Jugo de naranja 1 l", "02", "M11", "0203", "CJ", 1300, 60},
    {"ART206", "Jugo de manzana 1 l", "02", "M11", "0203", "CJ", 1300, 60},
    {"ART207", "Cerveza rubia lata 473 cc", "02", "M12", "0204", "CJ", 1100, 70},
    {"ART208", "Cerveza negra 1 l", "02", "M12", "0204", "CJ", 2100, 40},
    {"ART209", "Vino tinto malbec 750 cc", "02", "M13", "0205", "CJ", 3900, 55},
    {"ART210", "Vino blanco torrontes 750 cc", "02", "M13", "0205", "CJ", 3600, 55},
    {"ART301", "Detergente 750 ml", "03", "M14", "0301", "CJ", 1250, 70},
    {"ART302", "Lavandina 2 l", "03", "M14", "0302", "CJ", 980, 50},
    {"ART303", "Limpiador de pisos 900 ml", "03", "M15", "0303", "CJ", 1150, 60},
    {"ART304", "Papel higienico 4 rollos", "03", "M16", "0304", "BU", 2300, 30},
    {"ART305", "Rollo de cocina 3 unidades", "03", "M16", "0304", "BU", 2500, 30},
    {"ART401", "Jabon de tocador 125 g", "04", "M17", "0401", "CJ", 650, 120},
    {"ART402", "Shampoo 400 ml", "04", "M17", "0402", "CJ", 2900, 80},
    {"ART403", "Pasta dental 90 g", "04", "M18", "0403", "CJ", 1700, 150},
    {"ART501", "Leche entera 1 l", "05", "M19", "0501", "CJ", 1050, 60},
    {"ART502", "Leche descremada 1 l", "05", "M19", "0501", "CJ", 1080, 60},
    {"ART503", "Yogur bebible frutilla 1 l", "05", "M19", "0502", "CJ", 1600, 50},
    {"ART504", "Queso cremoso", "05", "M20", "0503", "KG", 7800, 120},
    {"ART601", "Hamburguesas 4 unidades", "06", "M21", "0601", "CJ", 3200, 70},
    {"ART602", "Vegetales congelados 1 kg", "06", "M21", "0602", "CJ", 2700, 60},
    {"ART603", "Helado de crema 1 kg", "06", "M22", "0603", "CJ", 5200, 50},
};

// A hall: its box in the depot view (inside the outline) and the shape of its racks.
struct Nave {
    char codigo;
    const char *descripcion;
    int x, y, ancho, alto;
    long color;
    const char *rubros;    // groups of the articles it stores
    int calles;
    int posiciones;        // per aisle, half on each side
    int niveles;           // per position
    int ocupacion;         // percent of the levels holding stock
    const char *nota;      // a note of the hall view besides the two corridors
};

const Nave kNaves[] = {
    {'1', "Alimentos secos", 20, 20, 500, 230, Rgb(255, 226, 170), "01", 9, 30, 4, 82,
     "Picking en la calle A, nivel 1"},
    {'2', "Bebidas", 540, 20, 500, 230, Rgb(176, 212, 255), "02", 9, 30, 4, 74,
     "Picking en la calle A, nivel 1"},
    {'3', "Limpieza y perfumeria", 20, 270, 330, 240, Rgb(200, 236, 190), "03 04", 6, 24, 3, 63,
     "Productos quimicos: no almacenar junto a alimentos"},
    {'4', "Camara de frio", 370, 270, 250, 240, Rgb(190, 232, 246), "05 06", 4, 20, 3, 88,
     "Temperatura de 2 a 6 grados; puerta siempre cerrada"},
    {'5', "Playa de expedicion", 640, 270, 400, 240, Rgb(236, 206, 236), "01 02 03 04", 6, 16, 1, 45,
     "Pedidos preparados, listos para cargar"},
};

// Outline of the depot in its view, and where its notes lie.
constexpr int kContornoX = 10, kContornoY = 10, kContornoAncho = 1060, kContornoAlto = 530;

// Halls are numbered, aisles lettered; positions and levels counted from 1.
const char kCalles[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char kCodigos[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

constexpr long kColorNota = Rgb(255, 255, 192);
constexpr long kColorPasillo = Rgb(228, 228, 228);

// Each view's background is the colour of the box opened, so that every level of the scale
// stands out from the one above it: slate aisles, pale positions, strong levels.
long ColorCalle(double ocupacion)
{
    const auto canal = [&](int claro, int oscuro) { return int(std::lround(claro + (oscuro - claro) * ocupacion)); };
    return Rgb(canal(214, 128), canal(220, 142), canal(232, 170));
}

long ColorPosicion(int llenos, int niveles, bool picking, bool bloqueada)
{
    if (bloqueada) return Rgb(236, 170, 160);
    if (picking) return Rgb(176, 204, 246);
    if (llenos == 0) return Rgb(236, 236, 236);
    if (llenos == niveles) return Rgb(190, 226, 190);
    return Rgb(250, 226, 160);
}

long ColorNivel(double llenado, bool bloqueado)
{
    if (bloqueado) return Rgb(214, 110, 100);
    if (llenado <= 0) return Rgb(250, 250, 250);
    if (llenado >= 0.8) return Rgb(84, 160, 84);
    if (llenado >= 0.5) return Rgb(140, 196, 110);
    return Rgb(196, 224, 150);
}

// The rows of one table, as statements of a few hundred rows each.
class Insercion {
public:
    explicit Insercion(const char *cabecera) : mCabecera(QString::fromLatin1(cabecera)) {}

    void Fila(const QStringList &valores)
    {
        if (mFilas == 0)
            mTexto += QLatin1String("INSERT INTO ") + mCabecera + QLatin1String(" VALUES\n    (");
        else
            mTexto += QLatin1String(",\n    (");
        mTexto += valores.join(QLatin1String(", "));
        mTexto += QLatin1Char(')');
        if (++mFilas == 400)
            Cierra();
    }

    // The statements written so far, the last one closed.
    const QString &Texto()
    {
        Cierra();
        return mTexto;
    }

private:
    void Cierra()
    {
        if (mFilas > 0)
            mTexto += QLatin1String(";\n");
        mFilas = 0;
    }

    QString mCabecera;
    QString mTexto;
    int mFilas = 0;
};

QString Texto(const QString &valor) { return textosql::ComillaSQL(valor); }
QString Texto(const char *valor) { return textosql::ComillaSQL(QString::fromUtf8(valor)); }
QString Numero(long long valor) { return QString::number(valor); }
const QString kNulo = QStringLiteral("NULL");

class Generador {
public:
    QString Script()
    {
        QString sql;
        sql.reserve(1 << 20);
        sql += QStringLiteral("INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION, UNIDAD, POSX, POSY, WIDTH, HEIGHT, COLOR, IMAGEN) "
                              "VALUES (%1, %2, 'PA', %3, %4, %5, %6, %7, '');\n")
                   .arg(Texto(kDepositoGrande), Texto("Centro de Distribucion"))
                   .arg(kContornoX).arg(kContornoY).arg(kContornoAncho).arg(kContornoAlto)
                   .arg(Rgb(214, 214, 206));
        NotasDelDeposito();
        int orden = 0;
        for (const Nave &nave : kNaves)
            GeneraNave(nave, ++orden);
        sql += mPosiciones.Texto();
        sql += mNotas.Texto();
        Articulos(sql);
        return sql;
    }

private:
    // The hall labels over the halls and the gates below the outline.
    void NotasDelDeposito()
    {
        for (const Nave &nave : kNaves)
            Nota(QString(), kContornoX + nave.x + 6, kContornoY + nave.y + 6,
                 QStringLiteral("Nave %1: %2").arg(QLatin1Char(nave.codigo)).arg(QString::fromUtf8(nave.descripcion)),
                 0, 22, kColorNota);
        const int y = kContornoY + kContornoAlto + 12;
        Nota(QString(), 40, y, QStringLiteral("Porton 1 - Recepcion"), 170, 26, Rgb(255, 236, 160));
        Nota(QString(), 430, y, QStringLiteral("Oficinas y vestuarios"), 190, 26, Rgb(220, 220, 255));
        Nota(QString(), 830, y, QStringLiteral("Porton 2 - Despacho"), 170, 26, Rgb(255, 236, 160));
    }

    void GeneraNave(const Nave &nave, int orden)
    {
        const QString codigo(QLatin1Char(nave.codigo));
        std::vector<const Articulo *> surtido;
        for (const Articulo &a : kArticulos)
            if (QString::fromLatin1(nave.rubros).split(QLatin1Char(' ')).contains(QLatin1String(a.rubro)))
                surtido.push_back(&a);

        const int paso = nave.calles >= 8 ? 105 : 140;
        const int altoCalle = 40 + (nave.posiciones / 2) * 24;
        const int yCalle = 70;
        double llenos = 0;
        for (int c = 0; c < nave.calles; ++c) {
            const QString calle = codigo + QLatin1Char(kCalles[c]);
            const double ocupacion = GeneraCalle(nave, calle, c, surtido);
            Posicion(calle,
                     nave.niveles > 1
                         ? QStringLiteral("Rack de %1 posiciones, %2 niveles").arg(nave.posiciones).arg(nave.niveles)
                         : QStringLiteral("Piso: %1 lugares de pallet").arg(nave.posiciones),
                     c + 1, true, false, 50 + c * paso, yCalle, 64, altoCalle,
                     ColorCalle(ocupacion));
            llenos += ocupacion * nave.posiciones * nave.niveles;
        }
        const int ancho = (nave.calles - 1) * paso + 64;
        const int niveles = nave.calles * nave.posiciones * nave.niveles;
        Nota(QString(), kContornoX + nave.x + 6, kContornoY + nave.y + nave.alto - 26,
             QStringLiteral("%1 posiciones, %2% ocupado")
                 .arg(nave.calles * nave.posiciones)
                 .arg(std::lround(100.0 * llenos / niveles)),
             0, 22, kColorNota);
        Nota(codigo, 50, 20, QStringLiteral("Cabecera: circulacion de autoelevadores"), ancho, 28, kColorPasillo);
        Nota(codigo, 50, yCalle + altoCalle + 18, QStringLiteral("Pasillo central"), ancho, 28, kColorPasillo);
        Nota(codigo, 50, yCalle + altoCalle + 62, QString::fromUtf8(nave.nota), 0, 26, kColorNota);

        Posicion(codigo, QString::fromUtf8(nave.descripcion), orden, true, false, nave.x, nave.y, nave.ancho,
                 nave.alto, nave.color);
    }

    // Returns the share of the aisle's levels that hold stock.
    double GeneraCalle(const Nave &nave, const QString &calle, int indiceCalle,
                       const std::vector<const Articulo *> &surtido)
    {
        const int porLado = (nave.posiciones + 1) / 2;
        const int anchoPasillo = porLado * 66 - 6;
        Nota(calle, 30, 125, QStringLiteral("Pasillo de la calle %1").arg(calle), anchoPasillo, 60, kColorPasillo);
        Nota(calle, 30, 280, QStringLiteral("Arriba: posiciones impares; abajo: pares"), 0, 24, kColorNota);

        // Each aisle keeps mostly to a few neighbouring articles, as a real slotting does.
        const int base = int((indiceCalle * 3) % surtido.size());
        const bool picking = indiceCalle == 0 && nave.niveles > 1;
        int ocupados = 0;
        for (int p = 0; p < nave.posiciones; ++p) {
            const QString posicion = calle + QLatin1Char(kCodigos[p]);
            const bool bloqueada = Azar(100) < 2;
            int llenos = 0;
            const Articulo *principal = nullptr;
            for (int n = 0; n < nave.niveles; ++n) {
                const QString nivel = posicion + QLatin1Char(kCodigos[n]);
                const Articulo *articulo = surtido[(base + int(Azar(4))) % surtido.size()];
                const bool ocupado = !bloqueada && int(Azar(100)) < nave.ocupacion;
                double llenado = 0;
                if (ocupado) {
                    const int cantidad = std::max(1, articulo->capacidad * int(25 + Azar(76)) / 100);
                    llenado = double(cantidad) / articulo->capacidad;
                    Saldo(nivel, *articulo, cantidad);
                    if (Azar(10) == 0) {
                        const Articulo *otro = surtido[(base + 4 + int(Azar(3))) % surtido.size()];
                        if (otro != articulo)
                            Saldo(nivel, *otro, 1 + int(Azar(unsigned(otro->capacidad / 5))));
                    }
                    ++llenos;
                    if (!principal)
                        principal = articulo;
                }
                const long color = ColorNivel(llenado, bloqueada);
                // A level holds one reservation at most: the article it stores, or for some free
                // levels the aisle's usual family.
                const QString descripcion = ocupado ? QString::fromUtf8(articulo->descripcion)
                                                    : QStringLiteral("Libre");
                const Reserva reserva = ocupado ? Reserva::Articulo
                                        : (!bloqueada && Azar(3) == 0) ? Reserva::Familia : Reserva::Ninguna;
                Nivel(nivel, descripcion, n + 1, !bloqueada, picking && n == 0, *articulo, reserva, nave.niveles, color);
            }
            if (picking && !bloqueada)
                Saldo(posicion, *surtido[base % surtido.size()], 2 + int(Azar(12)));
            ocupados += llenos;

            QString descripcion;
            if (bloqueada) {
                descripcion = QStringLiteral("Bloqueada: larguero danado");
                Nota(posicion, 320, 30, QStringLiteral("Bloqueada: larguero danado, no cargar"), 0, 40, kColorNota);
            } else if (picking) {
                descripcion = QStringLiteral("Picking: ") + QString::fromUtf8(surtido[base % surtido.size()]->descripcion);
                Nota(posicion, 320, 30, QStringLiteral("Picking: reponer desde los niveles superiores"), 0, 40, kColorNota);
            } else {
                descripcion = llenos == 0 ? QStringLiteral("Vacia") : QString::fromUtf8(principal->descripcion);
            }
            // Odd positions on the upper side of the aisle, even ones below.
            const int lado = p % 2, hueco = p / 2;
            Posicion(posicion, descripcion, p + 1, !bloqueada, picking, 30 + hueco * 66, lado == 0 ? 40 : 200, 60, 70,
                     ColorPosicion(llenos, nave.niveles, picking, bloqueada), nave.niveles);
        }
        return double(ocupados) / (nave.posiciones * nave.niveles);
    }

    enum class Reserva { Ninguna, Familia, Articulo };

    void Nivel(const QString &codigo, const QString &descripcion, int numero, bool habilitado, bool picking,
               const Articulo &articulo, Reserva reserva, int niveles, long color)
    {
        mPosiciones.Fila({Texto(kDepositoGrande), Texto(codigo), Texto(descripcion),
                           Numero(articulo.capacidad), Texto(articulo.unidad), kNulo, kNulo,
                           reserva == Reserva::Familia ? Texto(articulo.familia) : kNulo,
                           reserva == Reserva::Articulo ? Texto(articulo.codigo) : kNulo,
                           Numero(numero), Numero(habilitado), Numero(picking), QStringLiteral("0"), QStringLiteral("60"),
                           Numero(30 + (niveles - numero) * 80), QStringLiteral("240"), QStringLiteral("70"), Numero(color),
                           QStringLiteral("''")});
    }

    // A grouping position (hall, aisle or rack position).
    void Posicion(const QString &codigo, const QString &descripcion, int orden, bool habilitado, bool picking, int x,
                  int y, int ancho, int alto, long color, int capacidad = 0)
    {
        mPosiciones.Fila({Texto(kDepositoGrande), Texto(codigo), Texto(descripcion.left(50)),
                           capacidad > 0 ? Numero(capacidad) : kNulo, Texto(capacidad > 0 ? "PA" : "UN"), kNulo, kNulo,
                           kNulo, kNulo, Numero(orden), Numero(habilitado), Numero(picking), QStringLiteral("1"),
                           Numero(x), Numero(y), Numero(ancho), Numero(alto), Numero(color), QStringLiteral("''")});
    }

    void Nota(const QString &posicion, int x, int y, const QString &texto, int ancho, int alto, long color)
    {
        // A width of 0 is widened to the text when the view loads.
        mNotas.Fila({Texto(kDepositoGrande), posicion.isEmpty() ? kNulo : Texto(posicion), Numero(x), Numero(y),
                      Texto(texto), Numero(ancho > 0 ? ancho : 60), Numero(alto), Numero(color)});
    }

    void Saldo(const QString &posicion, const Articulo &articulo, int cantidad)
    {
        auto &saldo = mSaldosPorClave[{posicion, QString::fromLatin1(articulo.codigo)}];
        if (saldo == 0)
            mOrdenSaldos.emplace_back(posicion, &articulo);
        saldo += cantidad;
        mStock[articulo.codigo] += cantidad;
    }

    void Articulos(QString &sql)
    {
        Insercion saldos("AC_SALDOSLAYOUT (IDDEPOSITO, IDPOSICION, IDARTICULO, SALDOPOSICION)");
        for (const auto &[posicion, articulo] : mOrdenSaldos)
            saldos.Fila({Texto(kDepositoGrande), Texto(posicion), Texto(articulo->codigo),
                         Numero(mSaldosPorClave[{posicion, QString::fromLatin1(articulo->codigo)}])});
        sql += saldos.Texto();
        Insercion articulos("MA_ARTICULOS (IdArticulo, Descripcion, IdRubro, IdTipo, IdFamilia, IdUnidad, "
                                 "PUNTOPEDIDO, Stock, SUSPENDIDO, PRECIO1, PRECIO2)");
        int i = 0;
        for (const Articulo &a : kArticulos) {
            const long long stock = mStock[a.codigo];
            // One article in five has fallen below its reorder point.
            const long long punto = (i++ % 5 == 2) ? (stock * 6 + 4) / 5 + 10 : stock / 4;
            articulos.Fila({Texto(a.codigo), Texto(a.descripcion), Texto(a.rubro), Texto(a.marca), Texto(a.familia),
                            Texto(a.unidad), Numero(punto), Numero(stock), QStringLiteral("0"),
                            QString::number(a.precio, 'f', 2), QString::number(a.precio * 1.1, 'f', 2)});
        }
        sql += articulos.Texto();
    }

    // A fixed sequence, so every demo database holds the same depot.
    unsigned Azar(unsigned tope) { return tope == 0 ? 0 : unsigned(mAzar() % tope); }

    std::mt19937 mAzar{20240611u};
    Insercion mPosiciones{"MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, CAPACIDAD, IDUNIDAD, IDRUBRO, IDTIPO, "
                          "IDFAMILIA, IDARTICULO, ORDENINGRESO, HABILITADO, PICKING, TITULO, POSX, POSY, WIDTH, HEIGHT, "
                          "COLOR, IMAGEN)"};
    Insercion mNotas{"MA_POSICIONES_NOTAS (IDDEPOSITO, IDPOSICION, POSX, POSY, NOTA, WIDTH, HEIGHT, COLOR)"};
    std::map<std::pair<QString, QString>, long long> mSaldosPorClave;
    std::vector<std::pair<QString, const Articulo *>> mOrdenSaldos;
    std::map<std::string, long long> mStock;
};

} // namespace

QString ScriptDepositoDemo()
{
    return Generador().Script();
}

} // namespace schema
