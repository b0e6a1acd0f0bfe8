"""gtk_probe: a GTK 3 test application for the end-to-end tests, a window
with one text view, as a user's editor would be. Prints "ready" once its
window is mapped, then after the given time "text <what was typed>" and one
"button <n> <press|release>" line per button event on the text view.

    gtk_probe.py --title T --geometry X,Y,W,H --seconds S
"""

import argparse
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--geometry", required=True)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    x, y, width, height = map(int, args.geometry.split(","))

    window = Gtk.Window(title=args.title)
    window.set_default_size(width, height)
    window.move(x, y)  # a position of the user's own (USPosition): a window manager keeps it
    view = Gtk.TextView()
    window.add(view)
    buttons = []

    def on_button(_widget, event):
        kind = "press" if event.type == Gdk.EventType.BUTTON_PRESS else "release"
        if event.type in (Gdk.EventType.BUTTON_PRESS, Gdk.EventType.BUTTON_RELEASE):
            buttons.append("button %d %s" % (event.button, kind))
        return False

    view.connect("button-press-event", on_button)
    view.connect("button-release-event", on_button)

    def report():
        buffer = view.get_buffer()
        text = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
        print("text " + text.replace("\n", "\\n"))
        for line in buttons:
            print(line)
        sys.stdout.flush()
        Gtk.main_quit()
        return False

    def mapped(*_):
        print("ready")
        sys.stdout.flush()
        GLib.timeout_add(int(args.seconds * 1000), report)

    window.connect("map-event", mapped)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
