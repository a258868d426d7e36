#include "shell/main_window.h"

#include <string>

#include "shell/shell_config.h"
#include "shell/window_geometry.h"

namespace tovek {
namespace {

// The client-side title bar takes the caption colours of the page, and the window paints the
// page's background until the page does.
std::string window_css() {
  using namespace shell_config;
  return std::string("window.tovek-main, window.tovek-main > .background { background-color: ") +
         kBackgroundColour +
         "; }\n"
         "headerbar.tovek-caption { background-image: none; background-color: " +
         kCaptionColour + "; border-color: " + kCaptionColour + "; color: " + kCaptionTextColour +
         "; box-shadow: none; }\n"
         "headerbar.tovek-caption .title, headerbar.tovek-caption button { color: " +
         kCaptionTextColour + "; }\n";
}

void apply_theme(GtkWidget* window) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, window_css().c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_style_context_add_class(gtk_widget_get_style_context(window), "tovek-main");
}

// Without the logo among the page files the window keeps the desktop's default icon.
void set_icon(GtkWindow* window) {
  if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(shell_config::kIconResource, nullptr)) {
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }
}

GtkWidget* caption_bar() {
  GtkWidget* bar = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "tovek-caption");
  gtk_widget_show(bar);
  return bar;
}

// Follows the window while it lives and writes what it saw when it goes. Sizes are those of
// gtk_window_get_size (the page area, without the client-side title bar), the same measure
// gtk_window_set_default_size takes back when the geometry is restored.
struct GeometryKeeper {
  std::filesystem::path file;
  WindowGeometry seen;
  bool shown = false;
};

// The window's state is asked afresh: a configure event may arrive before the state event that
// explains it, and a maximised size must not be taken for the normal one.
bool has_normal_size(GtkWidget* widget) {
  const GdkWindowState state = gdk_window_get_state(gtk_widget_get_window(widget));
  return (state &
          (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED)) == 0;
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto& keeper = *static_cast<GeometryKeeper*>(data);
  if (has_normal_size(widget)) {
    int x = 0, y = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &keeper.seen.width, &keeper.seen.height);
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    keeper.seen.x = x;
    keeper.seen.y = y;
  }
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& keeper = *static_cast<GeometryKeeper*>(data);
  keeper.seen.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  keeper.seen.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void on_map(GtkWidget*, gpointer data) {
  static_cast<GeometryKeeper*>(data)->shown = true;
}

// A window the page never showed has nothing new to remember.
void on_destroy(GtkWidget*, gpointer data) {
  const auto& keeper = *static_cast<GeometryKeeper*>(data);
  if (keeper.shown) (void)save_window_geometry(keeper.file, keeper.seen);
}

// A remembered position is used only while some monitor still shows it.
bool on_some_monitor(GdkDisplay* display, int x, int y) {
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    if (x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height) {
      return true;
    }
  }
  return false;
}

WindowGeometry initial_geometry() {
  WindowGeometry geometry;
  geometry.width = shell_config::kInitialWidth;
  geometry.height = shell_config::kInitialHeight;
  return geometry;
}

void apply_geometry(GtkWindow* window, const WindowGeometry& geometry) {
  gtk_window_set_default_size(window, geometry.width, geometry.height);
  if (geometry.x &&
      on_some_monitor(gtk_widget_get_display(GTK_WIDGET(window)), *geometry.x, *geometry.y)) {
    gtk_window_move(window, *geometry.x, *geometry.y);
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  if (geometry.maximized) gtk_window_maximize(window);
  if (geometry.fullscreen) gtk_window_fullscreen(window);
}

void keep_geometry(GtkWidget* window, const std::filesystem::path& file,
                   const WindowGeometry& start) {
  auto* keeper = new GeometryKeeper{file, start};
  g_object_set_data_full(G_OBJECT(window), "tovek-geometry", keeper,
                         [](gpointer data) { delete static_cast<GeometryKeeper*>(data); });
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), keeper);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), keeper);
  g_signal_connect(window, "map", G_CALLBACK(on_map), keeper);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), keeper);
}

}  // namespace

GtkWindow* create_main_window(GtkApplication* app, WebKitWebView* view,
                              const std::filesystem::path& geometry_file) {
  GtkWidget* window = gtk_application_window_new(app);
  apply_theme(window);
  gtk_window_set_title(GTK_WINDOW(window), shell_config::kInitialTitle);
  set_icon(GTK_WINDOW(window));
  GtkWidget* bar = caption_bar();
  gtk_window_set_titlebar(GTK_WINDOW(window), bar);

  GdkRGBA background;
  gdk_rgba_parse(&background, shell_config::kBackgroundColour);
  webkit_web_view_set_background_color(view, &background);
  // The minimum belongs to the page area, so the title bar comes on top of it.
  gtk_widget_set_size_request(GTK_WIDGET(view), shell_config::kMinimumWidth,
                              shell_config::kMinimumHeight);
  // Files dropped on the window must not reach the page (nor navigate it away).
  gtk_drag_dest_unset(GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  // Keys go to the page from the first moment, never to the title bar's buttons.
  gtk_window_set_focus(GTK_WINDOW(window), GTK_WIDGET(view));

  const auto geometry = load_window_geometry(geometry_file).value_or(initial_geometry());
  apply_geometry(GTK_WINDOW(window), geometry);
  keep_geometry(window, geometry_file, geometry);
  return GTK_WINDOW(window);
}

void present_window(GtkWindow* window) {
  gtk_window_deiconify(window);
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
}

}  // namespace tovek
