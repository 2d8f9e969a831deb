#!/usr/bin/env python3
"""One run of the real program on a virtual display: open the large demo depot and keep its
picture, choose the small depot, open its diagram, drag a hall with the mouse, close with Esc
answering Yes, close the program, and check the saved row. Screenshots are kept in the
artefact folder.

Usage: recorrido_deposito.py --programa BIN --crea-base BIN --salida DIR
Needs Xvfb, xdotool, sqlite3 and libX11."""
import argparse
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pantallax  # noqa: E402

ANCHO, ALTO = 1280, 1024
PANTALLA_DEMO = (1280, 800)  # the screen the demo's diagrams are laid out for
ESPERA = 20.0               # seconds for any window or state to appear
PRIMERO = "Centro de Distribucion"   # the large depot, first in the list (sorted by description)
DEPOSITO = "0002"
DESCRIPCION = "Deposito Norte"
NAVE = "N"                  # the hall dragged; it has a stored place and colour
DESPLAZAMIENTO = (-25, -20)  # drag offset in pixels


class Fallo(Exception):
    pass


def _muere_con_padre():
    # The children end with this script, also when it is killed.
    libc = ctypes.CDLL(None)
    libc.prctl(1, signal.SIGTERM)


def paso(texto):
    print("-- " + texto, flush=True)


def sql(base, sentencia):
    r = subprocess.run(["sqlite3", "-batch", "-noheader", "-cmd", ".timeout 5000", base, sentencia],
                       capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        raise Fallo("sqlite3 fallo: %s\n%s" % (sentencia, r.stderr))
    return [linea.split("|") for linea in r.stdout.splitlines()]


def geometria_nave(base):
    filas = sql(base, "SELECT POSX, POSY, WIDTH, HEIGHT, COLOR FROM MA_POSICIONES WHERE IDDEPOSITO = '%s' "
                      "COLLATE BINARY AND IDPOSICION = '%s' COLLATE BINARY" % (DEPOSITO, NAVE))
    if len(filas) != 1 or "" in filas[0]:
        raise Fallo("la nave %s del deposito %s no tiene lugar guardado: %r" % (NAVE, DEPOSITO, filas))
    return tuple(int(v) for v in filas[0])


def filas_temporales(base):
    return int(sql(base, "SELECT count(IDPOSICION) FROM TMP_POSICIONES_ASISTENTE WHERE IDDEPOSITO = '%s' "
                         "COLLATE BINARY" % DEPOSITO)[0][0])


class Escritorio:
    """The virtual display and xdotool on it."""

    def __init__(self):
        lectura, escritura = os.pipe()
        self.proceso = subprocess.Popen(
            ["Xvfb", "-displayfd", str(escritura), "-screen", "0", "%dx%dx24" % (ANCHO, ALTO), "-nolisten", "tcp"],
            pass_fds=(escritura,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_muere_con_padre)
        os.close(escritura)
        numero = b""
        limite = time.monotonic() + ESPERA
        os.set_blocking(lectura, False)
        while not numero.endswith(b"\n"):
            if time.monotonic() > limite or self.proceso.poll() is not None:
                os.close(lectura)
                raise Fallo("Xvfb no arranco")
            try:
                numero += os.read(lectura, 16)
            except BlockingIOError:
                time.sleep(0.05)
        os.close(lectura)
        self.display = ":" + numero.decode().strip()
        self.entorno = dict(os.environ, DISPLAY=self.display)
        self.pantalla = pantallax.Pantalla(self.display)

    def termina(self):
        self.pantalla.cierra()
        _termina(self.proceso)

    def xdotool(self, *argumentos):
        r = subprocess.run(["xdotool"] + [str(a) for a in argumentos], env=self.entorno,
                           capture_output=True, text=True, timeout=10)
        return r.returncode, r.stdout.strip()

    def ventanas(self, patron):
        codigo, salida = self.xdotool("search", "--onlyvisible", "--name", patron)
        return [int(v) for v in salida.split()] if codigo == 0 and salida else []

    def espera_ventana(self, patron):
        limite = time.monotonic() + ESPERA
        while time.monotonic() < limite:
            halladas = self.ventanas(patron)
            if halladas:
                return halladas[-1]
            time.sleep(0.1)
        raise Fallo("no aparecio la ventana '%s'" % patron)

    def espera_cierre(self, ventana):
        limite = time.monotonic() + ESPERA
        while time.monotonic() < limite:
            codigo, salida = self.xdotool("search", "--onlyvisible", "--name", "")
            if str(ventana) not in salida.split():
                return
            time.sleep(0.1)
        raise Fallo("la ventana %d sigue abierta" % ventana)

    def espera(self, condicion, que):
        limite = time.monotonic() + ESPERA
        while time.monotonic() < limite:
            valor = condicion()
            if valor:
                return valor
            time.sleep(0.1)
        raise Fallo("no se cumplio: " + que)

    def nombre(self, ventana):
        return self.xdotool("getwindowname", ventana)[1]

    def geometria(self, ventana):
        # "X=..", "Y=..", "WIDTH=..", "HEIGHT=.." lines.
        valores = dict(l.split("=", 1) for l in self.xdotool("getwindowgeometry", "--shell", ventana)[1].splitlines()
                       if "=" in l)
        return int(valores["X"]), int(valores["Y"]), int(valores["WIDTH"]), int(valores["HEIGHT"])

    def enfoca(self, ventana):
        def enfocada():
            self.xdotool("windowfocus", ventana)
            return self.xdotool("getwindowfocus")[1] == str(ventana)
        self.espera(enfocada, "foco en la ventana %d" % ventana)
        time.sleep(0.2)

    def tecla(self, tecla):
        self.xdotool("key", tecla)
        time.sleep(0.2)

    def arrastra(self, desde, hasta, pasos=6):
        self.xdotool("mousemove", desde[0], desde[1])
        time.sleep(0.3)
        self.xdotool("mousedown", 1)
        time.sleep(0.2)
        for i in range(1, pasos + 1):
            x = desde[0] + (hasta[0] - desde[0]) * i // pasos
            y = desde[1] + (hasta[1] - desde[1]) * i // pasos
            self.xdotool("mousemove", x, y)
            time.sleep(0.1)
        time.sleep(0.3)
        self.xdotool("mouseup", 1)
        time.sleep(0.3)

    def captura(self):
        return self.pantalla.captura(ANCHO, ALTO)


def _termina(proceso):
    if proceso and proceso.poll() is None:
        proceso.terminate()
        try:
            proceso.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proceso.kill()
            proceso.wait(timeout=5)


def color_rgb(color_guardado):
    # Stored colours have red in the low byte.
    return color_guardado & 0xFF, (color_guardado >> 8) & 0xFF, (color_guardado >> 16) & 0xFF


def zona_color(captura, rect, rgb):
    """Pixels of colour rgb inside rect (x, y, w, h): mask rows, and the largest all-colour square
    (centre, side) so that a press there is well inside the box, away from its sizing band."""
    x0, y0, w, h = rect
    mejor = (None, 0)
    previo = [0] * (w + 1)
    esquina = None
    for y in range(h):
        actual = [0] * (w + 1)
        for x in range(w):
            if captura.pixel(x0 + x, y0 + y) == rgb:
                actual[x + 1] = min(previo[x + 1], actual[x], previo[x]) + 1
                lado = actual[x + 1]
                if lado > mejor[1]:
                    mejor = ((x0 + x - lado // 2, y0 + y - lado // 2), lado)
                esquina = (max(esquina[0], x0 + x), max(esquina[1], y0 + y)) if esquina else (x0 + x, y0 + y)
        previo = actual
    return mejor, esquina


def elige_deposito(escritorio, inicio, descripcion):
    """Moves down the depot list until the window's title names the depot."""
    escritorio.enfoca(inicio)
    for vez in range(12):
        if escritorio.nombre(inicio) == "Quivera - " + descripcion:
            return
        if vez == 6:
            escritorio.tecla("shift+Tab")   # the list lost the focus to "Ver Diagrama"
        escritorio.tecla("Down")
        time.sleep(0.2)
    raise Fallo("el deposito %s no aparece en la lista" % descripcion)


def foto_deposito_grande(escritorio, inicio, base, salida, programa):
    """Opens the large depot, keeps its picture and checks that it fits the demo's screen and
    shows every hall; closes it answering No, so nothing is saved."""
    paso("diagrama del deposito grande")
    escritorio.enfoca(inicio)
    escritorio.tecla("Tab")       # to "Ver Diagrama"
    escritorio.tecla("space")
    diagrama = escritorio.espera_ventana("^Diagrama del Deposito " + PRIMERO + "$")
    time.sleep(1.0)               # the opening fade
    x, y, ancho, alto = escritorio.geometria(diagrama)
    captura = escritorio.captura()
    captura.guarda_png(os.path.join(salida, "0_deposito_grande.png"))
    if ancho > PANTALLA_DEMO[0] or alto > PANTALLA_DEMO[1]:
        raise Fallo("el diagrama del deposito grande mide %dx%d: no entra en %dx%d" % ((ancho, alto) + PANTALLA_DEMO))
    for codigo, color in sql(base, "SELECT IDPOSICION, COLOR FROM MA_POSICIONES WHERE IDDEPOSITO = '0003' "
                                   "COLLATE BINARY AND length(IDPOSICION) = 1"):
        if zona_color(captura, (x, y, ancho, alto), color_rgb(int(color)))[0][1] < 20:
            raise Fallo("la nave %s no se ve en el diagrama del deposito grande" % codigo)
    escritorio.enfoca(diagrama)
    escritorio.tecla("Escape")
    pregunta = escritorio.espera_ventana("^" + os.path.basename(programa) + "$")
    escritorio.enfoca(pregunta)
    escritorio.tecla("n")         # the "No" button's key
    escritorio.espera_cierre(diagrama)


def recorrido(args, carpeta, salida):
    base = os.path.join(carpeta, "demo.db")
    subprocess.run([args.crea_base, base], check=True, capture_output=True, timeout=60)
    x_orig, y_orig, ancho_orig, alto_orig, color = geometria_nave(base)
    if x_orig + DESPLAZAMIENTO[0] < 0 or y_orig + DESPLAZAMIENTO[1] < 0:
        raise Fallo("el desplazamiento sacaria la nave del deposito")
    rgb = color_rgb(color)

    paso("display virtual")
    escritorio = Escritorio()
    programa = None
    registro = open(os.path.join(salida, "programa.log"), "w")
    try:
        entorno = dict(escritorio.entorno, LD_CARPETA_PROGRAMA=carpeta,
                       XDG_RUNTIME_DIR=os.path.join(carpeta, "runtime"))
        entorno.pop("QT_QPA_PLATFORM", None)   # the real xcb platform on the virtual display
        os.makedirs(entorno["XDG_RUNTIME_DIR"], mode=0o700)
        parametros = "@Server=sqlite:%s;@DbName=DEMO;@Usuario=DEMO;@Password=demo;" % base
        paso("programa en " + escritorio.display)
        programa = subprocess.Popen([args.programa, parametros], cwd=carpeta, env=entorno,
                                    stdout=registro, stderr=subprocess.STDOUT, preexec_fn=_muere_con_padre)

        inicio = escritorio.espera_ventana("^Quivera - ")
        escritorio.espera(lambda: escritorio.nombre(inicio) == "Quivera - " + PRIMERO,
                          "el primer deposito elegido al abrir")
        escritorio.captura().guarda_png(os.path.join(salida, "1_inicio.png"))
        foto_deposito_grande(escritorio, inicio, base, salida, args.programa)

        paso("deposito %s y Ver Diagrama" % DESCRIPCION)
        elige_deposito(escritorio, inicio, DESCRIPCION)
        escritorio.tecla("Tab")       # to "Ver Diagrama"
        escritorio.tecla("space")
        diagrama = escritorio.espera_ventana("^Diagrama del Deposito " + DESCRIPCION + "$")
        filas = filas_temporales(base)
        if filas == 0:
            raise Fallo("TMP_POSICIONES_ASISTENTE no tiene filas del deposito con su diagrama abierto")

        paso("arrastre de la nave %s" % NAVE)
        rect = escritorio.geometria(diagrama)
        antes = escritorio.captura()
        antes.guarda_png(os.path.join(salida, "2_antes_del_arrastre.png"))
        (agarre, lado), esquina_antes = zona_color(antes, rect, rgb)
        if agarre is None or lado < 12:
            raise Fallo("la nave %s no se ve en la ventana del diagrama %r (color %r)" % (NAVE, rect, rgb))
        destino = (agarre[0] + DESPLAZAMIENTO[0], agarre[1] + DESPLAZAMIENTO[1])
        escritorio.arrastra(agarre, destino)
        escritorio.xdotool("mousemove", ANCHO - 1, ALTO - 1)
        esperada = (esquina_antes[0] + DESPLAZAMIENTO[0], esquina_antes[1] + DESPLAZAMIENTO[1])
        despues = escritorio.espera(
            lambda: (lambda c: c if zona_color(c, rect, rgb)[1] == esperada else None)(escritorio.captura()),
            "la nave dibujada en su nuevo lugar (esquina %r)" % (esperada,))
        despues.guarda_png(os.path.join(salida, "3_despues_del_arrastre.png"))

        paso("Esc y Si en la pregunta de guardar")
        escritorio.enfoca(diagrama)
        escritorio.tecla("Escape")
        pregunta = escritorio.espera_ventana("^" + os.path.basename(args.programa) + "$")
        escritorio.captura().guarda_png(os.path.join(salida, "4_pregunta.png"))
        escritorio.enfoca(pregunta)
        escritorio.tecla("s")         # the "Sí" button's key
        escritorio.espera_cierre(pregunta)
        escritorio.espera_cierre(diagrama)

        paso("cierre del programa")
        escritorio.pantalla.pide_cierre(inicio)
        try:
            codigo = programa.wait(timeout=ESPERA)
        except subprocess.TimeoutExpired:
            raise Fallo("el programa no termino al cerrar su ventana")
        if codigo != 0:
            raise Fallo("el programa termino con codigo %d" % codigo)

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
    finally:
        _termina(programa)
        registro.close()
        escritorio.termina()


def main(recorrer=None):
    """Runs recorrer(args, carpeta, salida) (this file's run by default) in a temporary folder."""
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
            (recorrer or recorrido)(args, carpeta, salida)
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
