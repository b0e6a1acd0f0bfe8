// A stand-in for systemd's org.freedesktop.locale1 on a private system bus:
// mutter reads the keyboard layout from its X11Layout at start-up.
// usage: locale1_stub LAYOUT READY_FILE   (bus from DBUS_SYSTEM_BUS_ADDRESS)
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kInterface =
    "<node><interface name='org.freedesktop.locale1'>"
    "<property name='X11Layout' type='s' access='read'/>"
    "<property name='X11Model' type='s' access='read'/>"
    "<property name='X11Variant' type='s' access='read'/>"
    "<property name='X11Options' type='s' access='read'/>"
    "</interface></node>";

std::string layout;

GVariant* getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                      gpointer) {
  const std::string property = name;
  if (property == "X11Layout") return g_variant_new_string(layout.c_str());
  if (property == "X11Model") return g_variant_new_string("pc105");
  return g_variant_new_string("");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  layout = argv[1];
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (!bus) return 1;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  const GDBusInterfaceVTable table = {nullptr, getProperty, nullptr, {}};
  g_dbus_connection_register_object(bus, "/org/freedesktop/locale1", node->interfaces[0], &table, nullptr,
                                    nullptr, nullptr);
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", "org.freedesktop.locale1", 4u), nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (!reply) return 1;
  g_variant_unref(reply);
  if (FILE* ready = std::fopen(argv[2], "w")) std::fclose(ready);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}
