/*
 * Answers a request on the page's scheme: serve_address works out the status, media type and body,
 * and the rest moves these and the headers into the objects WebKit expects.
 */
#include "shell/gtk/parts.h"
#include "shell/origin.h"
#include "shell/response_headers.h"
#include "shell/serve.h"

namespace shell {

void gtk_serve_request(WebKitURISchemeRequest* request, gpointer) {
    static const std::string origin = own_scheme_origin();
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const Response response = serve_address(origin, uri ? uri : "");

    // WebKit may read the stream after this function has returned and the response is gone, so the
    // stream gets a heap copy that it frees itself. An empty body gives a null copy with length 0.
    gpointer copy = g_memdup2(response.body.data(), response.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_data(copy, response.body.size(), g_free);
    WebKitURISchemeResponse* answer =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
    webkit_uri_scheme_response_set_status(answer, response.status,
                                          std::string(reason_phrase(response.status)).c_str());
    webkit_uri_scheme_response_set_content_type(answer, response.media_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const Header& header : response_headers(response))
        soup_message_headers_replace(headers, std::string(header.name).c_str(),
                                     header.value.c_str());
    webkit_uri_scheme_response_set_http_headers(answer, headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer);
    // Drops only the references made here; WebKit holds its own while it still needs the answer
    // and its stream.
    g_object_unref(answer);
    g_object_unref(stream);
}

} // namespace shell
