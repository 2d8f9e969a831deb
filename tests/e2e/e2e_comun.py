"""What the end-to-end runs share: the command line and artefact folder, the virtual display
with xdotool on it, the program started in its own program folder, the depot's start-up window
and diagram, pixels of a colour on a capture, and native reads of the database file.

Every script takes --programa BIN --crea-base BIN --salida DIR. Needs Xvfb, xdotool, sqlite3
and libX11."""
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
ESPERA = 20.0               # seconds for any window or state to appear
INICIO = "^Quivera - "      # the start-up window's title


class Fallo(Exception):
    pass


def muere_con_padre():
    # The children end with this script, also when it is killed.
    libc = ctypes.CDLL(None)
    libc.prctl(1, signal.SIGTERM)


def termina(proceso):
    if proceso and proceso.poll() is None:
        proceso.terminate()
        try:
            proceso.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proceso.kill()
            proceso.wait(timeout=5)


def paso(texto):
    print("-- " + texto, flush=True)


def sql(base, sentencia):
    r = subprocess.run(["sqlite3", "-batch", "-noheader", "-cmd", ".timeout 5000", base, sentencia],
                       capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        raise Fallo("sqlite3 fallo: %s\n%s" % (sentencia, r.stderr))
    return [linea.split("|") for linea in r.stdout.splitlines()]


def base_demo(args, carpeta, nombre="demo.db"):
    ruta = os.path.join(carpeta, nombre)
    subprocess.run([args.crea_base, ruta], check=True, capture_output=True, timeout=60)
    return ruta


def parametros(base, clave="demo"):
    """The program's command line for the demo user on a database file."""
    return "@Server=sqlite:%s;@DbName=DEMO;@Usuario=DEMO;@Password=%s;" % (base, clave)


class Escritorio:
    """The virtual display and xdotool on it."""

    def __init__(self):
        lectura, escritura = os.pipe()
        self.proceso = subprocess.Popen(
            ["Xvfb", "-displayfd", str(escritura), "-screen", "0", "%dx%dx24" % (ANCHO, ALTO), "-nolisten", "tcp"],
            pass_fds=(escritura,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=muere_con_padre)
        os.close(escritura)
        numero = b""
        limite = time.monotonic() + ESPERA
        os.set_blocking(lectura, False)
        while not numero.endswith(b"\n"):
            if time.monotonic() > limite or self.proceso.poll() is not None:
                os.close(lectura)
                termina(self.proceso)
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
        termina(self.proceso)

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

    def escribe(self, texto, demora=40):
        self.xdotool("type", "--delay", demora, texto)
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

    def foto(self, salida, nombre):
        """Keeps a capture of the screen in the artefact folder and returns it."""
        captura = self.captura()
        captura.guarda_png(os.path.join(salida, nombre))
        return captura


class Programa:
    """One run of a program in its own program folder on the display, its output in the
    artefact folder as <nombre>.log."""

    def __init__(self, args, escritorio, carpeta, salida, nombre, argumentos):
        self.escritorio = escritorio
        self.titulo_dialogos = "^" + os.path.basename(args.programa) + "$"   # the message boxes' title
        self.ruta_registro = os.path.join(salida, nombre + ".log")
        self.registro = open(self.ruta_registro, "w")
        entorno = dict(escritorio.entorno, LD_CARPETA_PROGRAMA=carpeta,
                       XDG_RUNTIME_DIR=os.path.join(carpeta, "runtime"))
        entorno.pop("QT_QPA_PLATFORM", None)   # the real xcb platform on the virtual display
        os.makedirs(entorno["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.proceso = subprocess.Popen([args.programa] + argumentos, cwd=carpeta, env=entorno,
                                        stdout=self.registro, stderr=subprocess.STDOUT,
                                        preexec_fn=muere_con_padre)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.termina()

    def espera_fin(self):
        try:
            return self.proceso.wait(timeout=ESPERA)
        except subprocess.TimeoutExpired:
            raise Fallo("el programa no termino")

    def cierre_normal(self, inicio):
        """Closes the start-up window as the window manager's close button does: status 0."""
        self.escritorio.pantalla.pide_cierre(inicio)
        codigo = self.espera_fin()
        if codigo != 0:
            raise Fallo("el cierre normal termino con codigo %d" % codigo)

    def salida(self):
        """What the program printed so far."""
        with open(self.ruta_registro) as registro:
            return registro.read()

    def termina(self):
        termina(self.proceso)
        self.registro.close()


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


def ver_diagrama(escritorio, inicio, descripcion):
    """"Ver Diagrama" pressed with the keyboard on the depot chosen; the diagram's window."""
    escritorio.enfoca(inicio)
    escritorio.tecla("Tab")       # to "Ver Diagrama"
    escritorio.tecla("space")
    return escritorio.espera_ventana("^Diagrama del Deposito " + descripcion + "$")


def cierra_diagrama(escritorio, programa, diagrama, respuesta="s", foto=None):
    """Esc in the diagram, the save question answered with its button's key ("s" Si, "n" No);
    waits until both windows are gone. With foto, the question is kept under that name."""
    escritorio.enfoca(diagrama)
    escritorio.tecla("Escape")
    pregunta = escritorio.espera_ventana(programa.titulo_dialogos)
    if foto:
        escritorio.foto(foto[0], foto[1])
    escritorio.enfoca(pregunta)
    escritorio.tecla(respuesta)
    escritorio.espera_cierre(pregunta)
    escritorio.espera_cierre(diagrama)


def color_rgb(color_guardado):
    # Stored colours have red in the low byte.
    return color_guardado & 0xFF, (color_guardado >> 8) & 0xFF, (color_guardado >> 16) & 0xFF


def zona_color(captura, rect, rgb):
    """Pixels of colour rgb inside rect (x, y, w, h): the largest all-colour square (centre,
    side), so that a press there is well inside the box, away from its sizing band; and the
    bottom-right corner of the colour."""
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


def main(*casos):
    """Runs each caso(args, escritorio, carpeta, salida) on one virtual display, each in a
    temporary folder of its own; a failed case is reported and the next one still runs.
    Lists the artefacts; the status is 1 when any case failed."""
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
    try:
        paso("display virtual")
        escritorio = Escritorio()
    except Fallo as error:
        print("FALLO: %s" % error)
        return 1
    try:
        for caso in casos:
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
