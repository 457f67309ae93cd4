// The HTTP facility's transport over libcurl's easy interface.
#pragma once

#include "engine/net/transfer.h"

namespace engine {
namespace network {

// Once per process, before any transfer thread starts (curl's global set-up is not thread-safe).
void initCurlOnce();

// Blocking; only http and https URLs; no redirects followed; form POST bodies as given.
TransferResult performCurlTransfer(const TransferRequest& request, const std::atomic<bool>& abort);

}  // namespace network
}  // namespace engine
