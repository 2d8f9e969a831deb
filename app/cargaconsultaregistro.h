#pragma once
// One record of the lookup mask file consultas.vrt and the file's only writer and reader:
// fixed records of 1202 bytes in code page 1252, no header (title 100, table 100,
// columns 500, extra condition 500, CR LF).
#include <QByteArray>
#include <QString>

struct CargaConsultaRegistro {
    static constexpr int kLongitud = 1202;

    QString Titulo;     // 100
    QString Tabla;      // 100
    QString Columnas;   // 500
    QString Extra;      // 500: condition without WHERE

    // The record's bytes: each field cut or padded with blanks, then CR LF.
    QByteArray Codifica() const;
    // The fields of one record's bytes, padding kept (a short record reads as blanks).
    static CargaConsultaRegistro Decodifica(const QByteArray &bytes);
};

namespace ModGlobal {

// The first record of the mask file whose table field, without bytes 0 and 255 and
// trimmed, equals the trimmed table name (letter case ignored). False when the file cannot
// be read or holds no such record; a trailing partial record is not read.
bool BuscaMascaraConsultas(const QString &ruta, const QString &tabla, CargaConsultaRegistro &registro);

} // namespace ModGlobal
