#!/usr/bin/env python3
"""Types a text and then Return on the X display (DISPLAY) through the XTest
extension, as a keyboard would, into a GTK file dialog: it waits for a
window above the main one (under Xvfb, with no window manager, the newest
is on top), gives it the focus and types: the dialog takes a typed "/" as
the start of a path. With --main it types into the main window instead,
the only one on screen. A newline in TEXT is Return and a tab is Tab, so
one run can type several contacts straight on. The pointer is then moved
to the screen's corner, out of the screenshots' way.

  xtest_type.py [--main] [--delay MS] TEXT

--delay gives the time from one key to the next (20 ms unless given): half
of it the key is held, half it is up.
"""
import ctypes
import select
import sys
import time

x11 = ctypes.CDLL('libX11.so.6')
xtst = ctypes.CDLL('libXtst.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int), ('height', ctypes.c_int),
                ('border_width', ctypes.c_int), ('depth', ctypes.c_int), ('visual', ctypes.c_void_p),
                ('root', ctypes.c_ulong), ('class_', ctypes.c_int), ('bit_gravity', ctypes.c_int),
                ('win_gravity', ctypes.c_int), ('backing_store', ctypes.c_int), ('backing_planes', ctypes.c_ulong),
                ('backing_pixel', ctypes.c_ulong), ('save_under', ctypes.c_int), ('colormap', ctypes.c_ulong),
                ('map_installed', ctypes.c_int), ('map_state', ctypes.c_int), ('all_event_masks', ctypes.c_long),
                ('your_event_mask', ctypes.c_long), ('do_not_propagate_mask', ctypes.c_long),
                ('override_redirect', ctypes.c_int), ('screen', ctypes.c_void_p)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
IS_VIEWABLE = 2
REVERT_TO_PARENT = 2


def pause(seconds):
    """A relative wait: under a moved clock (faketime) time.sleep's deadline
    on the monotonic clock is refused, a select timeout is not."""
    select.select([], [], [], seconds)


def wait_for(what, ready, deadline_s=30.0):
    """Polls until ready() holds, or gives up after deadline_s seconds."""
    end = time.monotonic() + deadline_s
    while not ready():
        if time.monotonic() > end:
            raise SystemExit(what)
        pause(0.05)


def viewable_windows(display):
    """The top-level windows on screen, bottom to top, menus and tooltips left out."""
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
        return []
    out = []
    for i in range(count.value):
        attrs = XWindowAttributes()
        if (x11.XGetWindowAttributes(display, children[i], ctypes.byref(attrs)) and
                attrs.map_state == IS_VIEWABLE and not attrs.override_redirect):
            out.append(children[i])
    if children:
        x11.XFree(children)
    return out


NAMES = {'/': 'slash', '.': 'period', ',': 'comma', '-': 'minus', '_': 'underscore', ' ': 'space', '\n': 'Return', '\t': 'Tab'}
SHIFTED = set('_ABCDEFGHIJKLMNOPQRSTUVWXYZ')


def main(argv):
    main_window = argv[1:2] == ['--main']
    if main_window:
        argv = argv[:1] + argv[2:]
    step = 0.02
    if argv[1:2] == ['--delay'] and len(argv) > 2:
        step = float(argv[2]) / 1000
        argv = argv[:1] + argv[3:]
    if len(argv) != 2:
        raise SystemExit(__doc__)
    display = x11.XOpenDisplay(None)
    if not display:
        raise SystemExit('no X display')
    shift = x11.XKeysymToKeycode(display, x11.XStringToKeysym(b'Shift_L'))
    # The dialog is the newest window above the main one; wait for it.
    wanted = 1 if main_window else 2
    windows = []

    def shown():
        windows[:] = viewable_windows(display)
        return len(windows) >= wanted

    wait_for('no window to type into' if main_window else 'no dialog above the main window', shown)
    target = windows[0] if main_window else windows[-1]
    x11.XSetInputFocus(display, target, REVERT_TO_PARENT, 0)
    x11.XSync(display, 0)

    # The server queues the focus change ahead of the keys below, so the
    # window reads them after it has taken the focus.
    def focused():
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        x11.XGetInputFocus(display, ctypes.byref(focus), ctypes.byref(revert))
        return focus.value == target

    wait_for('the window did not take the focus', focused)

    def key(code, down):
        xtst.XTestFakeKeyEvent(display, code, down, 0)
        x11.XFlush(display)
        pause(step / 2)

    for c in argv[1] + '\n':
        code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(NAMES.get(c, c).encode()))
        if not code:
            raise SystemExit(f'no key for {c!r}')
        if c in SHIFTED:
            key(shift, True)
        key(code, True)
        key(code, False)
        if c in SHIFTED:
            key(shift, False)
    # The pointer goes to the screen's corner, out of the screenshots' way.
    xtst.XTestFakeMotionEvent(display, -1, x11.XDisplayWidth(display, 0) - 1, x11.XDisplayHeight(display, 0) - 1, 0)
    x11.XFlush(display)
    x11.XCloseDisplay(display)


if __name__ == '__main__':
    main(sys.argv)
