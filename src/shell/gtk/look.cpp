/*
 * Gives the GTK window its background colour and its icon. The colour goes in as a small style
 * sheet on the window's own style context. The icons are PNG data linked into the program, each
 * lying between a begin and an end symbol; one that does not decode is left out of the icon list.
 */
#include "shell/gtk/parts.h"
#include "shell/window_config.h"

#include <cstdio>

extern "C" const unsigned char fendrake_icon_32[], fendrake_icon_32_end[];
extern "C" const unsigned char fendrake_icon_128[], fendrake_icon_128_end[];

namespace shell {
namespace {

GdkPixbuf* load_png(const unsigned char* begin, const unsigned char* end) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader)
        return nullptr;
    GdkPixbuf* image = nullptr;
    if (gdk_pixbuf_loader_write(loader, begin, static_cast<gsize>(end - begin), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr))
        image = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf it hands out, so a reference is taken before the loader is
    // released; the caller then owns that reference.
    if (image)
        g_object_ref(image);
    else
        gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return image;
}

} // namespace

void gtk_set_window_background(GtkWidget* window) {
    // With two hex digits for each channel the text is 37 characters, which fits with its
    // terminator.
    char css[64];
    std::snprintf(css, sizeof css, "window { background-color: #%02x%02x%02x; }",
                  window_config::background_red, window_config::background_green,
                  window_config::background_blue);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

void gtk_set_window_icon(GtkWindow* window) {
    GList* images = nullptr;
    for (GdkPixbuf* image : {load_png(fendrake_icon_32, fendrake_icon_32_end),
                             load_png(fendrake_icon_128, fendrake_icon_128_end)})
        if (image)
            images = g_list_append(images, image);
    gtk_window_set_icon_list(window, images);
    // The window holds its own references to the images, so the list goes together with the ones
    // load_png returned.
    g_list_free_full(images, g_object_unref);
}

} // namespace shell
