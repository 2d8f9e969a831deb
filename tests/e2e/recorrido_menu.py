#!/usr/bin/env python3
"""The depot view with the real mouse on a virtual display: the stock hover box shown over a
hall and hidden when the pointer leaves the window; then a right click on the window's background, Insertar chosen with the arrow keys, the proposed code accepted in the
input box, the view closed with Esc answering Yes. One insertion asks once and stores one
position. Screenshots are kept in the artefact folder.

Usage: recorrido_menu.py --programa BIN --crea-base BIN --salida DIR"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from recorrido_deposito import (  # noqa: E402
    Escritorio, Fallo, _muere_con_padre, _termina, elige_deposito, paso, sql)

DEPOSITO = "0001"
DESCRIPCION = "Deposito Central"
COLOR_STOCK = (255, 255, 192)   # the hover box's background (notes may share it)


def pixeles_stock(captura, rect):
    x0, y0, ancho, alto = rect
    return sum(1 for y in range(y0, y0 + alto) for x in range(x0, x0 + ancho) if captura.pixel(x, y) == COLOR_STOCK)


def posiciones(base):
    return int(sql(base, "SELECT count(IDPOSICION) FROM MA_POSICIONES WHERE IDDEPOSITO = '%s' COLLATE BINARY"
                         % DEPOSITO)[0][0])


def recorrido(args, carpeta, salida):
    base = os.path.join(carpeta, "demo.db")
    subprocess.run([args.crea_base, base], check=True, capture_output=True, timeout=60)
    antes = posiciones(base)
    titulo_dialogos = "^" + os.path.basename(args.programa) + "$"

    paso("display virtual")
    escritorio = Escritorio()
    programa = None
    registro = open(os.path.join(salida, "programa.log"), "w")
    try:
        entorno = dict(escritorio.entorno, LD_CARPETA_PROGRAMA=carpeta,
                       XDG_RUNTIME_DIR=os.path.join(carpeta, "runtime"))
        entorno.pop("QT_QPA_PLATFORM", None)
        os.makedirs(entorno["XDG_RUNTIME_DIR"], mode=0o700)
        parametros = "@Server=sqlite:%s;@DbName=DEMO;@Usuario=DEMO;@Password=demo;" % base
        programa = subprocess.Popen([args.programa, parametros], cwd=carpeta, env=entorno,
                                    stdout=registro, stderr=subprocess.STDOUT, preexec_fn=_muere_con_padre)

        inicio = escritorio.espera_ventana("^Quivera - ")
        elige_deposito(escritorio, inicio, DESCRIPCION)
        paso("Ver Diagrama del primer deposito")
        escritorio.enfoca(inicio)
        escritorio.tecla("Tab")
        escritorio.tecla("space")
        diagrama = escritorio.espera_ventana("^Diagrama del Deposito " + DESCRIPCION + "$")
        x, y, ancho, alto = escritorio.geometria(diagrama)
        time.sleep(0.5)
        escritorio.captura().guarda_png(os.path.join(salida, "1_diagrama.png"))

        paso("caja de saldo sobre una nave y fuera de la ventana")
        base_stock = pixeles_stock(escritorio.captura(), (x, y, ancho, alto))
        for paso_x in range(0, 20, 4):   # over hall A, clear of hall B
            escritorio.xdotool("mousemove", x + 36 + paso_x, y + 36)
            time.sleep(0.1)
        escritorio.espera(lambda: pixeles_stock(escritorio.captura(), (x, y, ancho, alto)) > base_stock + 50,
                          "la caja de saldo sobre la nave")
        escritorio.captura().guarda_png(os.path.join(salida, "1_saldo.png"))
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
        escritorio.captura().guarda_png(os.path.join(salida, "2_menu.png"))
        # On the background only Insertar Nota, Insertar and Imprimir are offered.
        escritorio.tecla("Down")
        escritorio.tecla("Down")
        escritorio.tecla("Return")
        pregunta = escritorio.espera_ventana(titulo_dialogos)
        escritorio.captura().guarda_png(os.path.join(salida, "3_codigo.png"))
        escritorio.enfoca(pregunta)
        escritorio.tecla("Return")    # the proposed code
        escritorio.espera_cierre(pregunta)
        # A command run twice would ask again here.
        time.sleep(1.5)
        if escritorio.ventanas(titulo_dialogos):
            escritorio.captura().guarda_png(os.path.join(salida, "4_segunda_pregunta.png"))
            raise Fallo("Insertar pregunto dos veces")
        escritorio.captura().guarda_png(os.path.join(salida, "4_insertada.png"))

        paso("Esc y Si en la pregunta de guardar")
        escritorio.enfoca(diagrama)
        escritorio.tecla("Escape")
        guardar = escritorio.espera_ventana(titulo_dialogos)
        escritorio.enfoca(guardar)
        escritorio.tecla("s")
        escritorio.espera_cierre(guardar)
        escritorio.espera_cierre(diagrama)

        paso("cierre del programa")
        escritorio.pantalla.pide_cierre(inicio)
        try:
            codigo = programa.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Fallo("el programa no termino al cerrar su ventana")
        if codigo != 0:
            raise Fallo("el programa termino con codigo %d" % codigo)

        despues = posiciones(base)
        if despues != antes + 1:
            raise Fallo("una insercion dejo %d posiciones nuevas" % (despues - antes))
        print("posiciones del deposito %s: %d -> %d" % (DEPOSITO, antes, despues))
    finally:
        _termina(programa)
        registro.close()
        escritorio.termina()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--programa", required=True)
    p.add_argument("--crea-base", required=True)
    p.add_argument("--salida", required=True)
    args = p.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    salida = os.path.abspath(args.salida)
    shutil.rmtree(salida, ignore_errors=True)
    os.makedirs(salida)
    try:
        with tempfile.TemporaryDirectory(prefix="e2e_") as carpeta:
            recorrido(args, carpeta, salida)
    except Fallo as error:
        print("FALLO: %s" % error)
        resultado = 1
    else:
        resultado = 0
    for nombre in sorted(os.listdir(salida)):
        print("artefacto: " + os.path.join(salida, nombre))
    return resultado


if __name__ == "__main__":
    sys.exit(main())
