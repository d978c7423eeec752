#include "shell/gtk/parts.h"
#include "shell/serve.h"
#include "shell/window_config.h"

#include <cstring>

namespace shell {

void gtk_serve_request(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const std::string own = std::string(window_config::origin) + "/";
    const Response response = uri && path && std::string_view(uri).starts_with(own)
                                  ? serve(path)
                                  : Response{404, "text/plain", "not found", {}};

    gpointer copy = g_memdup2(response.body.data(), response.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_data(copy, response.body.size(), g_free);
    WebKitURISchemeResponse* answer =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
    webkit_uri_scheme_response_set_status(answer, response.status, nullptr);
    webkit_uri_scheme_response_set_content_type(answer, response.media_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (!response.policy.empty())
        soup_message_headers_append(headers, "Content-Security-Policy", response.policy.c_str());
    webkit_uri_scheme_response_set_http_headers(answer, headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
    g_object_unref(stream);
}

} // namespace shell
