"""A small GTK window that offers addresses to drag (files as file:// addresses, or links): the
source of the drop tests, moved by xdotool.
   /usr/bin/python3 drag_source.py <x> <y> <address>...
Prints "ready" once the window is on the screen, then "drag-end" after each drag."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

SIZE = 120


def main():
    x, y, addresses = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    window = Gtk.Window(title="lv-drag-source")
    window.set_default_size(SIZE, SIZE)
    window.move(x, y)
    handle = Gtk.EventBox()
    handle.add(Gtk.Label(label="drag me"))
    window.add(handle)
    handle.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    handle.drag_source_add_uri_targets()
    handle.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris(addresses))
    handle.connect("drag-end", lambda *_: print("drag-end", flush=True))
    window.connect("map-event", lambda *_: print("ready", flush=True))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
