#!/usr/bin/env python3
"""The real program's start-up on a virtual display, driven with the keyboard:
- Esc in the start-up window leaves it open; closing it ends with status 0;
- the first login typed into the dialog on a fresh program folder (no BASES.TXT) opens the
  start-up window at once and registers the connection;
- a zero-length database file gives one message and a non-zero exit status.
Screenshots are kept in the artefact folder.

Usage: arranque.py --programa BIN --crea-base BIN --salida DIR
Needs Xvfb, xdotool, sqlite3 and libX11."""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from recorrido_deposito import ESPERA, Escritorio, Fallo, _muere_con_padre, _termina, paso, sql  # noqa: E402


class Programa:
    """One run of the program in its own program folder on the display."""

    def __init__(self, args, escritorio, carpeta, salida, nombre, argumentos):
        self.escritorio = escritorio
        self.registro = open(os.path.join(salida, nombre + ".log"), "w")
        entorno = dict(escritorio.entorno, LD_CARPETA_PROGRAMA=carpeta,
                       XDG_RUNTIME_DIR=os.path.join(carpeta, "runtime"))
        entorno.pop("QT_QPA_PLATFORM", None)   # the real xcb platform on the virtual display
        os.makedirs(entorno["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.proceso = subprocess.Popen([args.programa] + argumentos, cwd=carpeta, env=entorno,
                                        stdout=self.registro, stderr=subprocess.STDOUT,
                                        preexec_fn=_muere_con_padre)

    def espera_fin(self):
        try:
            return self.proceso.wait(timeout=ESPERA)
        except subprocess.TimeoutExpired:
            raise Fallo("el programa no termino")

    def termina(self):
        _termina(self.proceso)
        self.registro.close()


def esc_en_la_ventana_de_inicio(args, escritorio, carpeta, salida):
    base = os.path.join(carpeta, "demo.db")
    subprocess.run([args.crea_base, base], check=True, capture_output=True, timeout=60)
    parametros = "@Server=sqlite:%s;@DbName=DEMO;@Usuario=DEMO;@Password=demo;" % base
    programa = Programa(args, escritorio, carpeta, salida, "esc", [parametros])
    try:
        inicio = escritorio.espera_ventana("^Quivera - ")
        escritorio.enfoca(inicio)
        escritorio.tecla("Escape")
        escritorio.tecla("Escape")
        time.sleep(1.0)
        if programa.proceso.poll() is not None:
            raise Fallo("Esc termino el programa (codigo %d)" % programa.proceso.returncode)
        if inicio not in escritorio.ventanas("^Quivera - "):
            raise Fallo("Esc cerro la ventana de inicio")
        escritorio.captura().guarda_png(os.path.join(salida, "esc_ventana_abierta.png"))
        escritorio.pantalla.pide_cierre(inicio)
        codigo = programa.espera_fin()
        if codigo != 0:
            raise Fallo("el cierre normal termino con codigo %d" % codigo)
    finally:
        programa.termina()


def primer_acceso_sin_bases_txt(args, escritorio, carpeta, salida):
    base = os.path.join(carpeta, "demo.db")
    subprocess.run([args.crea_base, base], check=True, capture_output=True, timeout=60)
    if os.path.exists(os.path.join(carpeta, "BASES.TXT")):
        raise Fallo("la carpeta no es nueva")
    # A wrong password on the command line: the login dialog comes up with the user filled in.
    parametros = "@Server=sqlite:%s;@DbName=DEMO;@Usuario=DEMO;@Password=mala;" % base
    programa = Programa(args, escritorio, carpeta, salida, "acceso", [parametros])
    try:
        aviso = escritorio.espera_ventana("^Atencion!$")
        escritorio.enfoca(aviso)
        escritorio.tecla("Return")
        dialogo = escritorio.espera_ventana("^Control de Acceso$")
        escritorio.enfoca(dialogo)
        # Enter moves from user to password, database and server, then presses Conectar.
        escritorio.tecla("Return")
        escritorio.xdotool("type", "--delay", "20", "demo")
        for _ in range(3):
            escritorio.tecla("Return")
        escritorio.captura().guarda_png(os.path.join(salida, "acceso_escrito.png"))
        escritorio.tecla("Return")
        inicio = escritorio.espera_ventana("^Quivera - ")
        for titulo in ("^Control de Acceso$", "^Atencion$"):
            if escritorio.ventanas(titulo):
                raise Fallo("la primera clave correcta no bastó: '%s' en pantalla" % titulo)
        escritorio.captura().guarda_png(os.path.join(salida, "acceso_ventana_de_inicio.png"))
        if not os.path.exists(os.path.join(carpeta, "BASES.TXT")):
            raise Fallo("la conexion no quedo registrada en BASES.TXT")
        usuario = sql(base, "SELECT Usuario FROM CONTROL_ACCESO ORDER BY Id DESC LIMIT 1")
        if usuario != [["DEMO"]]:
            raise Fallo("la sesion registrada es %r" % usuario)
        escritorio.pantalla.pide_cierre(inicio)
        codigo = programa.espera_fin()
        if codigo != 0:
            raise Fallo("el cierre normal termino con codigo %d" % codigo)
    finally:
        programa.termina()


def base_vacia(args, escritorio, carpeta, salida):
    base = os.path.join(carpeta, "vacia.db")
    open(base, "wb").close()
    parametros = "@Server=sqlite:%s;@DbName=DEMO;@Usuario=DEMO;@Password=demo;" % base
    programa = Programa(args, escritorio, carpeta, salida, "vacia", [parametros])
    try:
        aviso = escritorio.espera_ventana("^Aviso al operador$")
        escritorio.captura().guarda_png(os.path.join(salida, "vacia_aviso.png"))
        escritorio.enfoca(aviso)
        escritorio.tecla("Return")
        codigo = programa.espera_fin()
        if codigo == 0:
            raise Fallo("una base sin las tablas del sistema termino con codigo 0")
        if os.path.getsize(base) != 0:
            raise Fallo("el archivo rechazado fue modificado")
        print("base vacia: un aviso, codigo de salida %d" % codigo)
    finally:
        programa.termina()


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
    resultado = 0
    paso("display virtual")
    escritorio = Escritorio()
    try:
        for caso in (esc_en_la_ventana_de_inicio, primer_acceso_sin_bases_txt, base_vacia):
            paso(caso.__name__)
            try:
                with tempfile.TemporaryDirectory(prefix="e2e_") as carpeta:
                    caso(args, escritorio, carpeta, salida)
            except Fallo as error:
                print("FALLO en %s: %s" % (caso.__name__, error))
                resultado = 1
    finally:
        escritorio.termina()
    for nombre in sorted(os.listdir(salida)):
        print("artefacto: " + os.path.join(salida, nombre))
    return resultado


if __name__ == "__main__":
    sys.exit(main())
