"""End-to-end run of the lookup dialogs: a list lookup of the demo's rubros and a tree lookup of
its families, each opened by a small caller program on a virtual display, searched by typing
ahead with real keys, accepted with Enter; the value returned is checked and screenshots kept.
Needs Xvfb, xdotool and libX11."""
import os
import sys
import time

sys.dont_write_bytecode = True   # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_comun import Fallo, Programa, base_demo, main, paso  # noqa: E402

CASOS = [
    # (mode, window title, keys typed, expected value)
    ("lista", "^Consulta\\.\\.\\.$", "beb", "02"),
    ("arbol", "^Consulta\\.\\.\\.$", "gase", "0201"),
]


def consulta(args, escritorio, carpeta, base, salida, modo, titulo, teclas, esperado):
    paso("consulta %s en %s" % (modo, escritorio.display))
    with Programa(args, escritorio, carpeta, salida, modo, [base, modo]) as programa:
        ventana = escritorio.espera_ventana(titulo)
        escritorio.enfoca(ventana)
        escritorio.foto(salida, "%s_1_abierta.png" % modo)
        paso("tipea '%s'" % teclas)
        escritorio.escribe(teclas, 80)
        time.sleep(0.3)
        escritorio.foto(salida, "%s_2_tipeada.png" % modo)
        paso("Enter")
        escritorio.tecla("Return")
        programa.espera_fin()
        salida_programa = programa.salida()
    devuelto = [l for l in salida_programa.splitlines() if l.startswith("ValorDevuelto=")]
    if devuelto != ["ValorDevuelto=" + esperado]:
        raise Fallo("la consulta %s devolvio %r, se esperaba %s" % (modo, devuelto, esperado))
    paso("devuelto " + esperado)


def recorrido(args, escritorio, carpeta, salida):
    base = base_demo(args, carpeta)
    for caso in CASOS:
        consulta(args, escritorio, carpeta, base, salida, *caso)


if __name__ == "__main__":
    sys.exit(main(recorrido))
