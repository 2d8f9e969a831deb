#!/usr/bin/env python3
"""One run of the real program on a virtual display through the position record editor:
the first depot's diagram, a right click on hall A, "Ver Datos...", a new description and
capacity typed with the keyboard, the unit picked with the list lookup (a right click on the
unit box, typing ahead, Enter), Aceptar answered Si; then the row is checked. Screenshots are
kept in the artefact folder.

Usage: recorrido_editor.py --programa BIN --crea-base BIN --salida DIR"""
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_comun as rd  # noqa: E402

DEPOSITO = "0001"
DESCRIPCION = "Deposito Central"
NAVE = "A"
NUEVA = ("Nave principal", "750")
UNIDAD = ("kil", "KG")      # typed ahead in the unit lookup, and the code it returns
ESPERADA = [[NUEVA[0], NUEVA[1] + ".0", UNIDAD[1]]]


def fila_nave(base):
    return rd.sql(base, "SELECT DESCRIPCION, CAPACIDAD, IDUNIDAD FROM MA_POSICIONES WHERE IDDEPOSITO = '%s' "
                        "COLLATE BINARY AND IDPOSICION = '%s' COLLATE BINARY" % (DEPOSITO, NAVE))


def cierra_editor_repetido(escritorio, salida):
    """Should the popup's command have run twice, a second editor opens once the first closes;
    it is closed unsaved. Whether it appears or not, the run goes on."""
    limite = time.monotonic() + 2.0
    while time.monotonic() < limite:
        otras = escritorio.ventanas("^Datos de la Posicion$")
        if otras:
            print("nota: el menu abrio el editor otra vez; se cierra sin guardar")
            escritorio.foto(salida, "9_editor_repetido.png")
            for otra in otras:
                escritorio.pantalla.pide_cierre(otra)
                escritorio.espera_cierre(otra)
            return
        time.sleep(0.1)


def recorrido(args, escritorio, carpeta, salida):
    base = rd.base_demo(args, carpeta)
    color = int(rd.sql(base, "SELECT COLOR FROM MA_POSICIONES WHERE IDDEPOSITO = '%s' COLLATE BINARY AND "
                             "IDPOSICION = '%s' COLLATE BINARY"
                             % (DEPOSITO, NAVE))[0][0])
    rgb = rd.color_rgb(color)
    sesiones = int(rd.sql(base, "SELECT count(*) FROM CONTROL_ACCESO")[0][0])

    rd.paso("programa en " + escritorio.display)
    with rd.Programa(args, escritorio, carpeta, salida, "programa", [rd.parametros(base)]) as programa:
        inicio = escritorio.espera_ventana(rd.INICIO)
        rd.elige_deposito(escritorio, inicio, DESCRIPCION)

        rd.paso("Ver Diagrama")
        diagrama = rd.ver_diagrama(escritorio, inicio, DESCRIPCION)

        rd.paso("boton derecho en la nave %s y Ver Datos" % NAVE)
        rect = escritorio.geometria(diagrama)
        captura = escritorio.foto(salida, "1_deposito.png")
        (centro, lado), _ = rd.zona_color(captura, rect, rgb)
        if centro is None or lado < 12:
            raise rd.Fallo("la nave %s no se ve en el diagrama %r (color %r)" % (NAVE, rect, rgb))
        escritorio.enfoca(diagrama)
        escritorio.xdotool("mousemove", centro[0], centro[1])
        time.sleep(0.3)
        escritorio.xdotool("click", 3)
        time.sleep(0.5)
        escritorio.foto(salida, "2_menu.png")
        escritorio.tecla("v")
        editor = escritorio.espera_ventana("^Datos de la Posicion$")
        escritorio.enfoca(editor)
        escritorio.foto(salida, "3_editor.png")

        rd.paso("descripcion y capacidad")
        # The description box has the focus; Enter validates a box and moves to the next one,
        # whose text is selected, so typing replaces it.
        escritorio.tecla("ctrl+a")
        for texto in NUEVA:
            escritorio.escribe(texto)
            escritorio.tecla("Return")

        rd.paso("unidad con la consulta")
        # The unit box has the focus now: it is the one painted in the focus colour.
        captura = escritorio.foto(salida, "4_unidad_enfocada.png")
        fondo = rd.color_rgb(int(rd.sql(base, "SELECT Valor FROM TA_CONFIGURACION WHERE Clave = 'CFONDO' COLLATE BINARY")[0][0]))
        (caja, lado), _ = rd.zona_color(captura, escritorio.geometria(editor), fondo)
        if caja is None or lado < 6:
            raise rd.Fallo("la caja enfocada no se ve en el editor (color %r)" % (fondo,))
        escritorio.xdotool("mousemove", caja[0], caja[1])
        time.sleep(0.3)
        escritorio.xdotool("click", 3)
        consulta = escritorio.espera_ventana("^Consulta\\.\\.\\.$")
        escritorio.enfoca(consulta)
        escritorio.foto(salida, "5_consulta.png")
        escritorio.escribe(UNIDAD[0])
        escritorio.foto(salida, "6_consulta_tipeada.png")
        escritorio.tecla("Return")
        escritorio.espera_cierre(consulta)
        escritorio.enfoca(editor)
        escritorio.foto(salida, "7_editado.png")

        rd.paso("Aceptar")
        # The lookup ends as Enter in the unit box does. From the entry order box: group,
        # brand, family, article, three flags, Aceptar.
        for _ in range(8):
            escritorio.tecla("Tab")
        escritorio.tecla("space")
        pregunta = escritorio.espera_ventana(programa.titulo_dialogos)
        escritorio.foto(salida, "8_pregunta.png")
        escritorio.enfoca(pregunta)
        escritorio.tecla("s")
        escritorio.espera_cierre(editor)
        cierra_editor_repetido(escritorio, salida)
        escritorio.foto(salida, "10_guardado.png")
        fila = fila_nave(base)
        if fila != ESPERADA:
            raise rd.Fallo("fila de la nave: %r" % fila)

        rd.paso("cierre del diagrama y del programa")
        rd.cierra_diagrama(escritorio, programa, diagrama, "s")
        programa.cierre_normal(inicio)

        rd.paso("filas guardadas")
        fila = fila_nave(base)
        if fila != ESPERADA:
            raise rd.Fallo("la fila de la nave cambio al cerrar el diagrama: %r" % fila)
        nuevas = int(rd.sql(base, "SELECT count(*) FROM CONTROL_ACCESO")[0][0]) - sesiones
        if nuevas != 1:
            raise rd.Fallo("%d filas de sesion nuevas; se esperaba una" % nuevas)
        print("nave %s: %r" % (NAVE, fila[0]))


if __name__ == "__main__":
    sys.exit(rd.main(recorrido))
