// Performs one request's transfer into its response, by request type.
#pragma once

#include "net/CHttpResponse.h"
#include "net/CURLRaii.h"

// Any thread. Reads the request, fills the response (code, body, header lines, success, error text);
// never touches a reference count. errorBuffer holds CURL_ERROR_SIZE bytes. An answer whose body or
// header lines pass the limits of engine/base/input_limits.h fails with libcurl's write error, and
// nothing of it stays in the response.
void performHttpTransfer(CHttpResponse* response, const HttpTransferSettings& settings, char* errorBuffer);
