// GNOME Shell 43 and 44 load this file as a script with init().
const {Gio, GLib, Meta} = imports.gi;
const Main = imports.ui.main;

