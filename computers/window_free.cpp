// Fails the build when a GTK, WebKit, GLib or D-Bus include path reaches this library, whichever
// dependency brought it: the device code must build where no desktop toolkit is installed.
#if __has_include(<gtk/gtk.h>) || __has_include(<glib.h>) || __has_include(<gio/gio.h>) || \
    __has_include(<webkit2/webkit2.h>) || __has_include(<dbus/dbus.h>)
#error "benthorix_computers must build without GTK, WebKit, GLib or D-Bus include paths"
#endif

namespace benthorix::computers {
extern const bool kBuiltWithoutWindowIncludePaths;
const bool kBuiltWithoutWindowIncludePaths = true;
}  // namespace benthorix::computers
