// Macrovane's service inside GNOME Shell: GNOME shows no program the
// windows of others, so the shell lists and activates them for Macrovane
// over the session bus (org.gnome.Shell, /org/macrovane/Shell), keeps the
// windows of the program that asks above the others, hands its text to the
// focused text field, and paints the screen anew for its reads. Shared by the
// entry points for each shell's extension format.

const MACROVANE_INTERFACE = `
<node>
  <interface name="org.macrovane.Shell">
    <method name="ListWindows">
      <arg type="a(tss)" direction="out" name="windows"/>
    </method>
    <method name="ActiveWindow">
      <arg type="t" direction="out" name="id"/>
    </method>
    <method name="Activate">
      <arg type="t" direction="in" name="id"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="FrameRect">
      <arg type="t" direction="in" name="id"/>
      <arg type="(iiii)" direction="out" name="rect"/>
    </method>
    <method name="KeepCallerAbove"/>
    <method name="Pointer">
      <arg type="(ii)" direction="out" name="point"/>
    </method>
    <method name="Flush"/>
    <method name="Repaint"/>
    <method name="HasTextFocus">
      <arg type="b" direction="out" name="focused"/>
    </method>
    <method name="CommitText">
      <arg type="s" direction="in" name="text"/>
      <arg type="b" direction="out" name="committed"/>
    </method>
    <property name="Version" type="u" access="read"/>
  </interface>
</node>`;

const MACROVANE_LISTED_TYPES = [
    Meta.WindowType.NORMAL, Meta.WindowType.DIALOG, Meta.WindowType.MODAL_DIALOG, Meta.WindowType.UTILITY,
];

class MacrovaneService {
    enable() {
        this._abovePids = new Map();  // pid -> name watch of the program that asked
        this._exported = Gio.DBusExportedObject.wrapJSObject(MACROVANE_INTERFACE, this);
        this._exported.export(Gio.DBus.session, '/org/macrovane/Shell');
        this._created = global.display.connect('window-created', (_display, window) => {
            if (this._abovePids.has(window.get_pid()))
                window.make_above();
        });
    }

    disable() {
        global.display.disconnect(this._created);
        this._exported.unexport();
        this._exported = null;
        for (const watch of this._abovePids.values())
            Gio.bus_unwatch_name(watch);
        this._abovePids.clear();
    }

    get Version() {
        return 1;
    }

    // Stacking order, bottom first, as the shell holds its actors.
    _windows() {
        return global.get_window_actors()
            .map(actor => actor.meta_window)
            .filter(w => w && !w.is_override_redirect() && MACROVANE_LISTED_TYPES.includes(w.get_window_type()));
    }

    _window(id) {
        return this._windows().find(w => w.get_id() === id) ?? null;
    }

    ListWindows() {
        return this._windows().map(w => [w.get_id(), w.get_title() ?? '', w.get_wm_class() ?? '']);
    }

    ActiveWindow() {
        const focus = global.display.focus_window;
        return focus ? focus.get_id() : 0;
    }

    Activate(id) {
        const window = this._window(id);
        if (!window)
            return false;
        Main.activateWindow(window, global.get_current_time());
        return true;
    }

    FrameRect(id) {
        const window = this._window(id);
        if (!window)
            return [0, 0, 0, 0];
        const rect = window.get_frame_rect();
        return [rect.x, rect.y, rect.width, rect.height];
    }

    // Where the pointer is now, as the shell itself tracks it: a screen
    // cast reports another's motion late or not at all.
    Pointer() {
        const [x, y] = global.get_pointer();
        return [x, y];
    }

    // Text for the focused text field, through the shell's input method, as
    // its on-screen keyboard hands it over: one message to the application
    // where each key would be several. False when no text field has the
    // focus. Keys sent before pass mutter's input thread and reach their
    // client at the stage's next update: the text goes after the second.
    CommitTextAsync([text], invocation) {
        this._afterUpdates(2, () => {
            const committed = this.HasTextFocus();
            if (committed)
                Main.inputMethod.commit(text);
            invocation.return_value(new GLib.Variant('(b)', [committed]));
        });
    }

    // Whether a text field has the focus, as keys sent before left it.
    HasTextFocus() {
        return Boolean(Main.inputMethod?.currentFocus);
    }

    // Returns once the keys sent before have reached their client. Mutter
    // tells a client of a modifier at once, but of other keys at the stage's
    // next update: a Shift right after a key would otherwise overtake it.
    FlushAsync(_params, invocation) {
        this._afterUpdates(2, () => invocation.return_value(null));
    }

    // Paints the whole stage anew, and so records it into every screen
    // cast: mutter drops a picture painted within a frame period of the one
    // before until the screen next changes, and a pointer drawn by the
    // graphics card moves without a paint.
    Repaint() {
        global.stage.queue_redraw();
    }

    // Calls back after `count` updates of the stage, or after a quarter of a
    // second when the stage does not update (its monitors asleep).
    _afterUpdates(count, callback) {
        let fallback = GLib.timeout_add(GLib.PRIORITY_DEFAULT, 250, () => {
            fallback = 0;
            callback();
            return GLib.SOURCE_REMOVE;
        });
        const step = left => () => {
            if (left > 1) {
                this._later(step(left - 1));
            } else if (fallback) {
                GLib.source_remove(fallback);
                fallback = 0;
                callback();
            }
            return GLib.SOURCE_REMOVE;
        };
        this._later(step(count));
    }

    // GNOME Shell 44 moved the laters from Meta to the compositor.
    _later(callback) {
        const laters = global.compositor?.get_laters?.();
        if (laters)
            laters.add(Meta.LaterType.BEFORE_REDRAW, callback);
        else
            Meta.later_add(Meta.LaterType.BEFORE_REDRAW, callback);
    }

    // Only the caller's own windows: the process is read off the bus, not
    // taken from the caller. They stay above until it leaves the bus.
    KeepCallerAboveAsync(_params, invocation) {
        const sender = invocation.get_sender();
        Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
            'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]), new GLib.VariantType('(u)'),
            Gio.DBusCallFlags.NONE, -1, null, (bus, result) => {
                let pid;
                try {
                    [pid] = bus.call_finish(result).deep_unpack();
                } catch (e) {
                    invocation.return_gerror(e);
                    return;
                }
                if (!this._exported) {
                    invocation.return_value(null);
                    return;
                }
                if (!this._abovePids.has(pid)) {
                    const watch = Gio.bus_watch_name_on_connection(Gio.DBus.session, sender,
                        Gio.BusNameWatcherFlags.NONE, null, () => {
                            Gio.bus_unwatch_name(watch);
                            this._abovePids.delete(pid);
                        });
                    this._abovePids.set(pid, watch);
                }
                for (const window of this._windows()) {
                    if (window.get_pid() === pid)
                        window.make_above();
                }
                invocation.return_value(null);
            });
    }
}
