#!/usr/bin/env python3
"""A save under a lock that another program holds, in the real program on a virtual display:
open the second depot's diagram, drag a hall, lock the database from another connection,
close the diagram answering Yes. The save waits with the busy notice on screen, is reported
with one message after the command time-out, its error line goes to KQERR.LOG, and the
diagram stays open with the moved hall. Once the lock is gone the same close saves it.
Screenshots are kept in the artefact folder.

Usage: bloqueo.py --programa BIN --crea-base BIN --salida DIR
Needs Xvfb, xdotool, sqlite3 and libX11."""
import argparse
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from recorrido_deposito import (  # noqa: E402
    ALTO, ANCHO, DESCRIPCION, DESPLAZAMIENTO, ESPERA, NAVE, Escritorio, Fallo, _muere_con_padre, _termina,
    color_rgb, geometria_nave, paso, zona_color)

ESPERA_COMANDO = 3   # seconds: the command time-out the program reads from the statistics database


def _sqlsrv(a, b):
    a, b = a.rstrip().lower(), b.rstrip().lower()
    return (a > b) - (a < b)


def conexion(base):
    c = sqlite3.connect(base, timeout=10, isolation_level=None)
    c.create_collation("SQLSRV", _sqlsrv)
    return c


def recorrido(args, carpeta, salida):
    base = os.path.join(carpeta, "demo.db")
    subprocess.run([args.crea_base, base], check=True, capture_output=True, timeout=60)
    # The command time-out lives in the statistics database beside the main one.
    estadisticas = os.path.join(carpeta, "KQ_ESTADISTICAS.db")
    subprocess.run([args.crea_base, estadisticas], check=True, capture_output=True, timeout=60)
    c = conexion(estadisticas)
    c.execute("DELETE FROM TA_CONFIGURACION WHERE Clave = 'TIMEOUT'")
    c.execute("INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('BaseDeDatos', 'TIMEOUT', ?)",
              (str(ESPERA_COMANDO),))
    c.close()
    x_orig, y_orig, _, _, color = geometria_nave(base)
    rgb = color_rgb(color)

    paso("display virtual")
    escritorio = Escritorio()
    programa = None
    bloqueo = None
    registro = open(os.path.join(salida, "programa.log"), "w")
    try:
        entorno = dict(escritorio.entorno, LD_CARPETA_PROGRAMA=carpeta,
                       XDG_RUNTIME_DIR=os.path.join(carpeta, "runtime"))
        entorno.pop("QT_QPA_PLATFORM", None)
        os.makedirs(entorno["XDG_RUNTIME_DIR"], mode=0o700)
        parametros = "@Server=sqlite:%s;@DbName=DEMO;@Usuario=DEMO;@Password=demo;" % base
        programa = subprocess.Popen([args.programa, parametros], cwd=carpeta, env=entorno,
                                    stdout=registro, stderr=subprocess.STDOUT, preexec_fn=_muere_con_padre)

        paso("diagrama del segundo deposito")
        inicio = escritorio.espera_ventana("^Quivera - ")
        escritorio.enfoca(inicio)
        escritorio.tecla("Down")
        escritorio.espera(lambda: escritorio.nombre(inicio) == "Quivera - " + DESCRIPCION, "segundo deposito")
        escritorio.tecla("Tab")
        escritorio.tecla("space")
        diagrama = escritorio.espera_ventana("^Diagrama del Deposito " + DESCRIPCION + "$")

        paso("arrastre de la nave %s" % NAVE)
        rect = escritorio.geometria(diagrama)
        antes = escritorio.captura()
        (agarre, lado), esquina_antes = zona_color(antes, rect, rgb)
        if agarre is None or lado < 12:
            raise Fallo("la nave %s no se ve en el diagrama" % NAVE)
        escritorio.arrastra(agarre, (agarre[0] + DESPLAZAMIENTO[0], agarre[1] + DESPLAZAMIENTO[1]))
        escritorio.xdotool("mousemove", ANCHO - 1, ALTO - 1)
        esperada = (esquina_antes[0] + DESPLAZAMIENTO[0], esquina_antes[1] + DESPLAZAMIENTO[1])
        escritorio.espera(lambda: zona_color(escritorio.captura(), rect, rgb)[1] == esperada, "la nave movida")

        paso("otro programa bloquea la base; cerrar y guardar")
        bloqueo = conexion(base)
        bloqueo.execute("BEGIN IMMEDIATE")
        escritorio.enfoca(diagrama)
        escritorio.tecla("Escape")
        pregunta = escritorio.espera_ventana("^" + os.path.basename(args.programa) + "$")
        escritorio.enfoca(pregunta)
        comienzo = time.monotonic()
        escritorio.xdotool("key", "s")

        cartel = escritorio.espera_ventana("^Base de datos ocupada$")
        escritorio.captura().guarda_png(os.path.join(salida, "1_cartel_de_espera.png"))
        aviso = escritorio.espera_ventana("^Aviso al operador$")
        demora = time.monotonic() - comienzo
        if demora > ESPERA_COMANDO + 3:
            raise Fallo("el aviso llego a los %.1f s; el tiempo de espera es %d s" % (demora, ESPERA_COMANDO))
        if cartel in escritorio.ventanas("^Base de datos ocupada$"):
            raise Fallo("el cartel de espera sigue en pantalla con el aviso")
        escritorio.captura().guarda_png(os.path.join(salida, "2_aviso.png"))
        escritorio.enfoca(aviso)
        escritorio.tecla("Return")
        escritorio.espera_cierre(aviso)
        time.sleep(1.0)
        if escritorio.ventanas("^Aviso al operador$"):
            raise Fallo("un segundo aviso por el mismo bloqueo")
        if diagrama not in escritorio.ventanas("^Diagrama del Deposito "):
            raise Fallo("el diagrama se cerro sin guardar")
        if (x_orig, y_orig) != geometria_nave(base)[:2]:
            raise Fallo("la nave se guardo a pesar del bloqueo")
        with open(os.path.join(carpeta, "KQERR.LOG"), encoding="cp1252") as log:
            if "RegistraErrorSQL" not in log.read():
                raise Fallo("el error no quedo en KQERR.LOG")
        escritorio.captura().guarda_png(os.path.join(salida, "3_diagrama_conservado.png"))

        paso("el bloqueo termina; cerrar y guardar otra vez")
        bloqueo.execute("ROLLBACK")
        bloqueo.close()
        bloqueo = None
        escritorio.enfoca(diagrama)
        escritorio.tecla("Escape")
        pregunta = escritorio.espera_ventana("^" + os.path.basename(args.programa) + "$")
        escritorio.enfoca(pregunta)
        escritorio.tecla("s")
        escritorio.espera_cierre(diagrama)
        x, y = geometria_nave(base)[:2]
        if (x, y) != (x_orig + DESPLAZAMIENTO[0], y_orig + DESPLAZAMIENTO[1]):
            raise Fallo("la nave no se guardo: %d,%d" % (x, y))
        print("aviso a los %.1f s; nave %s: %d,%d -> %d,%d" % (demora, NAVE, x_orig, y_orig, x, y))

        escritorio.pantalla.pide_cierre(inicio)
        codigo = programa.wait(timeout=ESPERA)
        if codigo != 0:
            raise Fallo("el programa termino con codigo %d" % codigo)
    finally:
        if bloqueo:
            bloqueo.close()
        _termina(programa)
        registro.close()
        escritorio.termina()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--programa", required=True)
    p.add_argument("--crea-base", required=True)
    p.add_argument("--salida", required=True)
    args = p.parse_args()
    args.programa = os.path.abspath(args.programa)
    args.crea_base = os.path.abspath(args.crea_base)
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
