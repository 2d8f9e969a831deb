"""End-to-end run of the lookup dialogs: a list lookup of the demo's rubros and a tree lookup of
its families, each opened by a small caller program on a virtual display, searched by typing
ahead with real keys, accepted with Enter; the value returned is checked and screenshots kept.
Needs Xvfb, xdotool and libX11."""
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
from recorrido_deposito import Escritorio, Fallo, paso, _muere_con_padre, _termina  # noqa: E402

CASOS = [
    # (mode, window title, keys typed, expected value)
    ("lista", "^Consulta\\.\\.\\.$", "beb", "02"),
    ("arbol", "^Consulta\\.\\.\\.$", "gase", "0201"),
]


def consulta(args, escritorio, carpeta, base, salida, modo, titulo, teclas, esperado):
    entorno = dict(escritorio.entorno, LD_CARPETA_PROGRAMA=carpeta,
                   XDG_RUNTIME_DIR=os.path.join(carpeta, "runtime"))
    entorno.pop("QT_QPA_PLATFORM", None)   # the real xcb platform on the virtual display
    os.makedirs(entorno["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    paso("consulta %s en %s" % (modo, escritorio.display))
    programa = subprocess.Popen([args.programa, base, modo], cwd=carpeta, env=entorno, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, preexec_fn=_muere_con_padre)
    try:
        ventana = escritorio.espera_ventana(titulo)
        escritorio.enfoca(ventana)
        escritorio.captura().guarda_png(os.path.join(salida, "%s_1_abierta.png" % modo))
        paso("tipea '%s'" % teclas)
        escritorio.xdotool("type", "--delay", "80", teclas)
        time.sleep(0.5)
        escritorio.captura().guarda_png(os.path.join(salida, "%s_2_tipeada.png" % modo))
        paso("Enter")
        escritorio.tecla("Return")
        salida_programa, _ = programa.communicate(timeout=20)
    finally:
        _termina(programa)
    with open(os.path.join(salida, "%s.log" % modo), "w") as registro:
        registro.write(salida_programa or "")
    devuelto = [l for l in (salida_programa or "").splitlines() if l.startswith("ValorDevuelto=")]
    if devuelto != ["ValorDevuelto=" + esperado]:
        raise Fallo("la consulta %s devolvio %r, se esperaba %s" % (modo, devuelto, esperado))
    paso("devuelto " + esperado)


def recorrido(args, carpeta, salida):
    base = os.path.join(carpeta, "demo.db")
    subprocess.run([args.crea_base, base], check=True, capture_output=True, timeout=60)
    paso("display virtual")
    escritorio = Escritorio()
    try:
        for caso in CASOS:
            consulta(args, escritorio, carpeta, base, salida, *caso)
    finally:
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
