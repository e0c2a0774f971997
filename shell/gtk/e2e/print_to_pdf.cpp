// Test-only: prints a page to a PDF file with the web view's own print engine, as the desktop's
// print dialog does with its "Print to File" printer, on A4 with no dialog:
//   benthorix_print_to_pdf <page url> <output.pdf>
// The web view ignores window.print() while WebDriver drives it, so the desktop suites hand the
// page they would print to this program. It exits 0 once the file is written.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

struct Job {
  std::string output_uri;
  int exit_code = 1;
};

void print_page(WebKitWebView* view, Job* job) {
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, job->output_uri.c_str());
  GtkPageSetup* page = gtk_page_setup_new();
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(page, a4);
  gtk_paper_size_free(a4);
  webkit_print_operation_set_print_settings(operation, settings);
  webkit_print_operation_set_page_setup(operation, page);
  g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer) {
    std::fprintf(stderr, "print_to_pdf: printing failed: %s\n", error->message);
  }), nullptr);
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* self, gpointer data) {
    static_cast<Job*>(data)->exit_code = 0;
    g_object_unref(self);
    gtk_main_quit();
  }), job);
  webkit_print_operation_print(operation);
  g_object_unref(settings);
  g_object_unref(page);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: benthorix_print_to_pdf <page url> <output.pdf>\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  Job job;
  GFile* output = g_file_new_for_commandline_arg(argv[2]);
  char* uri = g_file_get_uri(output);
  job.output_uri = uri;
  g_free(uri);
  g_object_unref(output);
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* self, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // A moment for the page's fonts and layout to settle before it is paged.
    g_timeout_add(500, [](gpointer pair) -> gboolean {
      auto* args = static_cast<std::pair<WebKitWebView*, Job*>*>(pair);
      print_page(args->first, args->second);
      delete args;
      return G_SOURCE_REMOVE;
    }, new std::pair<WebKitWebView*, Job*>(self, static_cast<Job*>(data)));
  }), &job);
  webkit_web_view_load_uri(view, argv[1]);
  gtk_main();
  return job.exit_code;
}
