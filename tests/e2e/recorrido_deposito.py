#!/usr/bin/env python3
"""One run of the real program on a virtual display: open the large demo depot and keep its
picture, choose the small depot, open its diagram, drag a hall with the mouse, close with Esc
answering Yes, close the program, and check the saved row. Screenshots are kept in the
artefact folder.

Usage: recorrido_deposito.py --programa BIN --crea-base BIN --salida DIR
Needs Xvfb, xdotool, sqlite3 and libX11."""
import os
import sys
import time

sys.dont_write_bytecode = True   # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_comun import (  # noqa: E402
    ALTO, ANCHO, INICIO, Fallo, Programa, base_demo, cierra_diagrama, color_rgb, elige_deposito, main, paso,
    parametros, sql, ver_diagrama, zona_color)

PANTALLA_DEMO = (1280, 800)  # the screen the demo's diagrams are laid out for
PRIMERO = "Centro de Distribucion"   # the large depot, first in the list (sorted by description)
DEPOSITO = "0002"
DESCRIPCION = "Deposito Norte"
NAVE = "N"                  # the hall dragged; it has a stored place and colour
DESPLAZAMIENTO = (-25, -20)  # drag offset in pixels


def geometria_nave(base):
    filas = sql(base, "SELECT POSX, POSY, WIDTH, HEIGHT, COLOR FROM MA_POSICIONES WHERE IDDEPOSITO = '%s' "
                      "COLLATE BINARY AND IDPOSICION = '%s' COLLATE BINARY" % (DEPOSITO, NAVE))
    if len(filas) != 1 or "" in filas[0]:
        raise Fallo("la nave %s del deposito %s no tiene lugar guardado: %r" % (NAVE, DEPOSITO, filas))
    return tuple(int(v) for v in filas[0])


def filas_temporales(base):
    return int(sql(base, "SELECT count(IDPOSICION) FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO = '%s' "
                         "COLLATE BINARY" % DEPOSITO)[0][0])


def foto_deposito_grande(escritorio, programa, inicio, base, salida):
    """Opens the large depot, keeps its picture and checks that it fits the demo's screen and
    shows every hall; closes it answering No, so nothing is saved."""
    paso("diagrama del deposito grande")
    diagrama = ver_diagrama(escritorio, inicio, PRIMERO)
    time.sleep(1.0)               # the opening fade
    x, y, ancho, alto = escritorio.geometria(diagrama)
    captura = escritorio.foto(salida, "0_deposito_grande.png")
    if ancho > PANTALLA_DEMO[0] or alto > PANTALLA_DEMO[1]:
        raise Fallo("el diagrama del deposito grande mide %dx%d: no entra en %dx%d" % ((ancho, alto) + PANTALLA_DEMO))
    for codigo, color in sql(base, "SELECT IDPOSICION, COLOR FROM MA_POSICIONES WHERE IDDEPOSITO = '0003' "
                                   "COLLATE BINARY AND length(IDPOSICION) = 1"):
        if zona_color(captura, (x, y, ancho, alto), color_rgb(int(color)))[0][1] < 20:
            raise Fallo("la nave %s no se ve en el diagrama del deposito grande" % codigo)
    cierra_diagrama(escritorio, programa, diagrama, "n")   # the "No" button's key


def arrastra_nave(escritorio, diagrama, rgb, salida=None):
    """Drags the hall of colour rgb by DESPLAZAMIENTO with the mouse and waits until it is drawn
    in its new place; with salida, the screen before and after is kept."""
    paso("arrastre de la nave %s" % NAVE)
    rect = escritorio.geometria(diagrama)
    antes = escritorio.captura()
    if salida:
        antes.guarda_png(os.path.join(salida, "2_antes_del_arrastre.png"))
    (agarre, lado), esquina_antes = zona_color(antes, rect, rgb)
    if agarre is None or lado < 12:
        raise Fallo("la nave %s no se ve en la ventana del diagrama %r (color %r)" % (NAVE, rect, rgb))
    escritorio.arrastra(agarre, (agarre[0] + DESPLAZAMIENTO[0], agarre[1] + DESPLAZAMIENTO[1]))
    escritorio.xdotool("mousemove", ANCHO - 1, ALTO - 1)
    esperada = (esquina_antes[0] + DESPLAZAMIENTO[0], esquina_antes[1] + DESPLAZAMIENTO[1])
    despues = escritorio.espera(
        lambda: (lambda c: c if zona_color(c, rect, rgb)[1] == esperada else None)(escritorio.captura()),
        "la nave dibujada en su nuevo lugar (esquina %r)" % (esperada,))
    if salida:
        despues.guarda_png(os.path.join(salida, "3_despues_del_arrastre.png"))


def recorrido(args, escritorio, carpeta, salida):
    base = base_demo(args, carpeta)
    x_orig, y_orig, ancho_orig, alto_orig, color = geometria_nave(base)
    if x_orig + DESPLAZAMIENTO[0] < 0 or y_orig + DESPLAZAMIENTO[1] < 0:
        raise Fallo("el desplazamiento sacaria la nave del deposito")

    paso("programa en " + escritorio.display)
    with Programa(args, escritorio, carpeta, salida, "programa", [parametros(base)]) as programa:
        inicio = escritorio.espera_ventana(INICIO)
        escritorio.espera(lambda: escritorio.nombre(inicio) == "Quivera - " + PRIMERO,
                          "el primer deposito elegido al abrir")
        escritorio.foto(salida, "1_inicio.png")
        foto_deposito_grande(escritorio, programa, inicio, base, salida)

        paso("deposito %s y Ver Diagrama" % DESCRIPCION)
        elige_deposito(escritorio, inicio, DESCRIPCION)
        diagrama = ver_diagrama(escritorio, inicio, DESCRIPCION)
        if filas_temporales(base) == 0:
            raise Fallo("TMP_POSICIONES_ASISTENTE no tiene filas del deposito con su diagrama abierto")
        arrastra_nave(escritorio, diagrama, color_rgb(color), salida)

        paso("Esc y Si en la pregunta de guardar")
        cierra_diagrama(escritorio, programa, diagrama, "s", (salida, "4_pregunta.png"))   # the "Sí" button's key

        paso("cierre del programa")
        programa.cierre_normal(inicio)

    paso("filas guardadas")
    x, y, ancho, alto, _ = geometria_nave(base)
    if (x, y) != (x_orig + DESPLAZAMIENTO[0], y_orig + DESPLAZAMIENTO[1]):
        raise Fallo("POSX/POSY de la nave: %d,%d; se esperaba %d,%d" % (
            x, y, x_orig + DESPLAZAMIENTO[0], y_orig + DESPLAZAMIENTO[1]))
    if (ancho, alto) != (ancho_orig, alto_orig):
        raise Fallo("WIDTH/HEIGHT de la nave cambiaron: %d,%d" % (ancho, alto))
    restantes = filas_temporales(base)
    if restantes != 0:
        raise Fallo("quedan %d filas del deposito en TMP_POSICIONES_ASISTENTE" % restantes)
    egreso = sql(base, "SELECT Egreso FROM CONTROL_ACCESO ORDER BY Id DESC LIMIT 1")
    if not egreso or not egreso[0][0]:
        raise Fallo("la sesion no registro su egreso")
    print("nave %s: %d,%d -> %d,%d" % (NAVE, x_orig, y_orig, x, y))


if __name__ == "__main__":
    sys.exit(main(recorrido))
