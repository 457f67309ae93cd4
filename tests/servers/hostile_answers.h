// Answers a misbehaving server gives, served by the test server under /hostile/KIND (GET, DELETE and POST),
// also with any path after the kind (/hostile/KIND/services/login.action), so that a base URL ending
// in "/hostile/KIND/services/" answers every leaderboard action that way. KIND is one of:
//   huge-string    200, a JSON object holding one 60 MiB string (streamed, never held whole)
//   endless        200, a chunked JSON string that never ends
//   huge-headers   200, {"errcode":0} after 128 KiB of header lines
//   bytes-N        200, N bytes of 'b' (not hostile: an answer of an exact size)
//   redirect-ftp   302 to ftp:// on the same host and port
//   redirects-N    302 to redirects-(N-1) with the same path; redirects-0 answers {"errcode":0}
//   invalid-utf8   200, JSON whose string holds bytes that are not UTF-8
//   newlines       200, a JSON object followed by lines that look like log lines
//   deep-arrays    200, 300,000 '['
//   deep-objects   200, 100,000 nested objects, closed: valid JSON but for its depth
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace httplib {
class Server;
}

namespace testserver {

constexpr std::size_t kHugeStringBytes = std::size_t{60} << 20;

// Registers the routes; `count` is told "/hostile/KIND" for every request.
void addHostileAnswers(httplib::Server& server, std::function<void(const std::string&)> count);

// The body the kind answers with, for the kinds that answer a small one in one piece (the tests
// compare what arrived); "" for the others.
std::string hostileBody(const std::string& kind);

}  // namespace testserver
