// The HTTP facility's transport over libcurl's easy interface.
#pragma once

#include "engine/net/transfer.h"

namespace engine {
namespace network {

// Once per process, before any transfer thread starts (curl's global set-up is not thread-safe).
void initCurlOnce();

// Blocking; only http and https URLs; no redirects followed; form POST bodies as given. An answer whose
// body or header lines pass the limits of engine/base/input_limits.h is stopped there: a failed transfer
// with libcurl's write error and no data.
TransferResult performCurlTransfer(const TransferRequest& request, const std::atomic<bool>& abort);

}  // namespace network
}  // namespace engine
