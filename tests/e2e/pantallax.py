"""Small window-system helpers through libX11: a capture of the whole screen as RGB rows,
PNG writing with the standard library, and the close request a window manager sends."""
import ctypes
import ctypes.util
import struct
import zlib

_ZPIXMAP = 2
_CLIENT_MESSAGE = 33


class _XImage(ctypes.Structure):
    # Leading fields of XImage, as far as they are read here.
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


class _ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int), ("l", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _libx11():
    lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XGetImage.restype = ctypes.POINTER(_XImage)
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XFree.argtypes = [ctypes.c_void_p]
    return lib


class Pantalla:
    """One connection to the display named by the argument."""

    def __init__(self, display):
        self._x = _libx11()
        self._d = self._x.XOpenDisplay(display.encode())
        if not self._d:
            raise RuntimeError("no se pudo abrir el display " + display)

    def cierra(self):
        if self._d:
            self._x.XCloseDisplay(self._d)
            self._d = None

    def captura(self, ancho, alto):
        """The screen's top-left ancho x alto pixels as a Captura."""
        raiz = self._x.XDefaultRootWindow(self._d)
        img = self._x.XGetImage(self._d, raiz, 0, 0, ancho, alto, ctypes.c_ulong(-1).value, _ZPIXMAP)
        if not img:
            raise RuntimeError("XGetImage fallo")
        i = img.contents
        if i.bits_per_pixel != 32 or i.red_mask != 0xFF0000 or i.blue_mask != 0xFF:
            raise RuntimeError("formato de pixel no previsto: %d bpp" % i.bits_per_pixel)
        crudo = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        filas = []
        for y in range(i.height):
            fila = crudo[y * i.bytes_per_line: y * i.bytes_per_line + i.width * 4]
            rgb = bytearray(i.width * 3)
            rgb[0::3] = fila[2::4]   # little-endian BGRX
            rgb[1::3] = fila[1::4]
            rgb[2::3] = fila[0::4]
            filas.append(bytes(rgb))
        captura = Captura(i.width, i.height, filas)
        self._x.XFree(i.data)
        self._x.XFree(img)
        return captura

    def pide_cierre(self, ventana):
        """Sends the window the WM_DELETE_WINDOW request a window manager's close button sends."""
        ev = _XEvent()
        ev.xclient.type = _CLIENT_MESSAGE
        ev.xclient.window = ventana
        ev.xclient.message_type = self._x.XInternAtom(self._d, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = self._x.XInternAtom(self._d, b"WM_DELETE_WINDOW", 0)
        if not self._x.XSendEvent(self._d, ventana, 0, 0, ctypes.byref(ev)):
            raise RuntimeError("XSendEvent fallo")
        self._x.XFlush(self._d)


class Captura:
    def __init__(self, ancho, alto, filas):
        self.ancho = ancho
        self.alto = alto
        self.filas = filas

    def pixel(self, x, y):
        f = self.filas[y]
        return f[3 * x], f[3 * x + 1], f[3 * x + 2]

    def guarda_png(self, ruta):
        def trozo(tipo, datos):
            return struct.pack(">I", len(datos)) + tipo + datos + struct.pack(">I", zlib.crc32(tipo + datos))
        crudo = b"".join(b"\x00" + f for f in self.filas)
        with open(ruta, "wb") as archivo:
            archivo.write(b"\x89PNG\r\n\x1a\n")
            archivo.write(trozo(b"IHDR", struct.pack(">IIBBBBB", self.ancho, self.alto, 8, 2, 0, 0, 0)))
            archivo.write(trozo(b"IDAT", zlib.compress(crudo, 6)))
            archivo.write(trozo(b"IEND", b""))
