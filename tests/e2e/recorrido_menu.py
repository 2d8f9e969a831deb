#!/usr/bin/env python3
"""The depot view with the real mouse on a virtual display: the stock hover box shown over a
hall and hidden when the pointer leaves the window; then a right click on the window's background, Insertar chosen with the arrow keys, the proposed code accepted in the
input box, the view closed with Esc answering Yes. One insertion asks once and stores one
position. Screenshots are kept in the artefact folder.

Usage: recorrido_menu.py --programa BIN --crea-base BIN --salida DIR"""
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_comun import (  # noqa: E402
    INICIO, Fallo, Programa, base_demo, cierra_diagrama, elige_deposito, main, paso, parametros, sql, ver_diagrama)

DEPOSITO = "0001"
DESCRIPCION = "Deposito Central"
COLOR_STOCK = (255, 255, 192)   # the hover box's background (notes may share it)


def pixeles_stock(captura, rect):
    x0, y0, ancho, alto = rect
    return sum(1 for y in range(y0, y0 + alto) for x in range(x0, x0 + ancho) if captura.pixel(x, y) == COLOR_STOCK)


def posiciones(base):
    return int(sql(base, "SELECT count(IDPOSICION) FROM MA_POSICIONES WHERE IDDEPOSITO = '%s' COLLATE BINARY"
                         % DEPOSITO)[0][0])


def recorrido(args, escritorio, carpeta, salida):
    base = base_demo(args, carpeta)
    antes = posiciones(base)

    with Programa(args, escritorio, carpeta, salida, "programa", [parametros(base)]) as programa:
        inicio = escritorio.espera_ventana(INICIO)
        elige_deposito(escritorio, inicio, DESCRIPCION)
        paso("Ver Diagrama del primer deposito")
        diagrama = ver_diagrama(escritorio, inicio, DESCRIPCION)
        x, y, ancho, alto = escritorio.geometria(diagrama)
        time.sleep(0.5)
        escritorio.foto(salida, "1_diagrama.png")

        paso("caja de saldo sobre una nave y fuera de la ventana")
        base_stock = pixeles_stock(escritorio.captura(), (x, y, ancho, alto))
        for paso_x in range(0, 20, 4):   # over hall A, clear of hall B
            escritorio.xdotool("mousemove", x + 36 + paso_x, y + 36)
            time.sleep(0.1)
        escritorio.espera(lambda: pixeles_stock(escritorio.captura(), (x, y, ancho, alto)) > base_stock + 50,
                          "la caja de saldo sobre la nave")
        escritorio.foto(salida, "1_saldo.png")
        escritorio.xdotool("mousemove", x + ancho + 40, y + alto + 40)
        escritorio.espera(lambda: pixeles_stock(escritorio.captura(), (x, y, ancho, alto)) == base_stock,
                          "la caja de saldo oculta al salir de la ventana")

        paso("clic derecho en el fondo y Insertar")
        escritorio.enfoca(diagrama)
        # The bottom-right corner of the window: below the outline and beside the notes.
        escritorio.xdotool("mousemove", x + ancho - 6, y + alto - 6)
        time.sleep(0.3)
        escritorio.xdotool("click", 3)
        time.sleep(0.8)
        escritorio.foto(salida, "2_menu.png")
        # On the background only Insertar Nota, Insertar and Imprimir are offered.
        escritorio.tecla("Down")
        escritorio.tecla("Down")
        escritorio.tecla("Return")
        pregunta = escritorio.espera_ventana(programa.titulo_dialogos)
        escritorio.foto(salida, "3_codigo.png")
        escritorio.enfoca(pregunta)
        escritorio.tecla("Return")    # the proposed code
        escritorio.espera_cierre(pregunta)
        # A command run twice would ask again here.
        time.sleep(1.5)
        if escritorio.ventanas(programa.titulo_dialogos):
            escritorio.foto(salida, "4_segunda_pregunta.png")
            raise Fallo("Insertar pregunto dos veces")
        escritorio.foto(salida, "4_insertada.png")

        paso("Esc y Si en la pregunta de guardar")
        cierra_diagrama(escritorio, programa, diagrama, "s")

        paso("cierre del programa")
        programa.cierre_normal(inicio)

        despues = posiciones(base)
        if despues != antes + 1:
            raise Fallo("una insercion dejo %d posiciones nuevas" % (despues - antes))
        print("posiciones del deposito %s: %d -> %d" % (DEPOSITO, antes, despues))


if __name__ == "__main__":
    sys.exit(main(recorrido))
