// libcurl's process-wide state: the global initialisation, run once before any transfer thread exists,
// and the share handle through which every transfer keeps one set of cookies.
#pragma once

#include <curl/curl.h>

namespace curlprocess {

// Initialises libcurl on first call (call it on the frame-loop thread before starting threads).
// False when libcurl could not be initialised; that is logged once.
bool ensureInitialised();
// The cookie share handle, guarded by its own locks; null when it could not be made.
CURLSH* cookieShare();

}  // namespace curlprocess
