/*
 * Wraps two GIO launch calls, turning standard strings into GLib objects, releasing them after the
 * call and returning its success flag.
 */
#include "DesktopLaunch.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace brivel {

bool LaunchDesktopEntry(const std::string& desktopFile, const std::vector<std::string>& files) {
    GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(desktopFile.c_str());
    if (!entry) return false;
    GList* list = nullptr;
    // Walking backwards while prepending keeps the files in their given order without rescanning
    // the list for its end.
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        list = g_list_prepend(list, g_file_new_for_path(it->c_str()));
    const bool started = g_app_info_launch(G_APP_INFO(entry), list, nullptr, nullptr);
    g_list_free_full(list, g_object_unref);
    g_object_unref(entry);
    return started;
}

bool OpenWithDefaultApplication(const std::string& path) {
    // Yields null for a path that is not absolute.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return false;
    const bool started = g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
    g_free(uri);
    return started;
}

}  // namespace brivel
