// The headless GNOME Shell a test starts: the overview the shell opens at
// start-up would take the keys typed into a new window, so it is closed;
// org.gnome.Shell.Eval answers, for the test to look at the shell without
// the extension under test; "shell-ready" in the runtime folder says when.
const {GLib} = imports.gi;
const Main = imports.ui.main;

function ready() {
    Main.overview.hide();
    GLib.file_set_contents(GLib.build_filenamev([GLib.get_user_runtime_dir(), 'shell-ready']), '');
}

function init() {
    return {
        enable() {
            global.context.unsafe_mode = true;
            if (Main.layoutManager._startingUp)
                Main.layoutManager.connect('startup-complete', ready);
            else
                ready();
        },
        disable() {},
    };
}
