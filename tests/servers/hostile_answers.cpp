// The hostile answers: big ones are produced piece by piece as the client reads, so the server's own
// memory stays small whatever the client does with them.
#include "servers/hostile_answers.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>

namespace testserver {
namespace {

// Upper limit for what one provider call builds, so the memory used per answer stays near 64 KiB
// even for the 60 MiB string.
constexpr std::size_t kPiece = 64 << 10;
// An endless answer still ends here, should a client under test never stop reading.
constexpr std::size_t kEndlessCap = std::size_t{1} << 30;

// The head opens a JSON string that the tail closes. The huge string uses both and is valid JSON;
// the endless answer sends only the head.
const std::string kStringHead = "{\"errcode\":0,\"status\":\"";
const std::string kStringTail = "\"}";

// Announces the full length up front and computes each byte from its position, so nothing has to
// be remembered between calls. The total is 23 + 62914560 + 2 = 62914585 bytes.
void answerHugeString(httplib::Response& res) {
    const std::size_t total = kStringHead.size() + kHugeStringBytes + kStringTail.size();
    res.set_content_provider(total, "application/json",
                             [total](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 std::string piece;
                                 // The library passes all that remains as length and calls again
                                 // from the new offset. The first call covers bytes 0 to 65535: 23
                                 // of the head, then 65513 times 'x'.
                                 std::size_t end = offset + std::min(length, kPiece);
                                 for (std::size_t at = offset; at < end; ++at) {
                                     if (at < kStringHead.size()) {
                                         piece += kStringHead[at];
                                     } else if (at >= total - kStringTail.size()) {
                                         // The last two positions map to the tail: total - 2 gives
                                         // index 0, total - 1 gives index 1.
                                         piece += kStringTail[at - (total - kStringTail.size())];
                                     } else {
                                         piece += 'x';
                                     }
                                 }
                                 return sink.write(piece.data(), piece.size());
                             });
}

void answerEndless(httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [](std::size_t offset, httplib::DataSink& sink) {
        // Returning false breaks the answer off, so even at the cap the client never gets a closed
        // string or a regular end.
        if (offset >= kEndlessCap) return false;
        std::string piece = offset == 0 ? kStringHead : "";
        piece.append(kPiece, 'x');
        return sink.write(piece.data(), piece.size());
    });
}

std::string deepObjects() {
    constexpr int kDepth = 100000;
    std::string text;
    // Each level adds five characters and one closing brace, so with the inner 1 the text is
    // 600001 bytes long.
    for (int i = 0; i < kDepth; ++i) text += "{\"a\":";
    text += "1";
    text.append(kDepth, '}');
    return text;
}

}  // namespace

std::string hostileBody(const std::string& kind) {
    // \xc3 announces a two-byte character but \x28 is a plain parenthesis, and \xff and \xfe occur
    // nowhere in UTF-8.
    if (kind == "invalid-utf8") return "{\"errcode\":0,\"status\":{\"name\":\"Ann\xc3\x28\xff\xfe\"}}";
    if (kind == "newlines") {
        return "{\"errcode\":0}\n2027-01-01 00:00:00 NET: forged line one\r\n2027-01-01 00:00:00 forged line two\n";
    }
    if (kind == "deep-arrays") return std::string(300000, '[');
    if (kind == "deep-objects") return deepObjects();
    if (kind == "redirects-0") return "{\"errcode\":0}";
    // An empty result means the kind has no small body; the handler below turns that into a 400 if
    // no other branch took the kind.
    return "";
}

void addHostileAnswers(httplib::Server& server, std::function<void(const std::string&)> count) {
    // The handler keeps its own copy of count because the routes outlive this call.
    auto answer = [count](const httplib::Request& req, httplib::Response& res) {
        const std::string kind = req.matches[1];
        // The rest is empty or starts with a slash, so it can be appended to a new kind as it
        // stands.
        const std::string rest = req.matches[2];
        count("/hostile/" + kind);
        if (kind == "huge-string") {
            answerHugeString(res);
        } else if (kind == "endless") {
            answerEndless(res);
        } else if (kind == "huge-headers") {
            const std::string filler(1000, 'h');
            for (int i = 0; i < 128; ++i) res.set_header("X-Filler-" + std::to_string(i), filler);
            res.set_content("{\"errcode\":0}", "application/json");
        } else if (kind.rfind("bytes-", 0) == 0) {
            // The number starts after the six characters of "bytes-"; without digits it is 0 and
            // the body is empty.
            res.set_content(std::string(std::strtoull(kind.c_str() + 6, nullptr, 10), 'b'), "text/plain");
        } else if (kind == "redirect-ftp") {
            res.set_redirect("ftp://" + req.get_header_value("Host") + "/x", 302);
        } else if (kind.rfind("redirects-", 0) == 0 && kind != "redirects-0") {
            // The number starts after the ten characters of "redirects-". /hostile/redirects-3/a
            // leads to /hostile/redirects-2/a and so on; redirects-0 is kept out of this branch so
            // that the chain ends in a body.
            int left = std::atoi(kind.c_str() + 10);
            res.set_redirect("/hostile/redirects-" + std::to_string(left - 1) + rest, 302);
        } else if (!hostileBody(kind).empty()) {
            res.set_content(hostileBody(kind), "application/json");
        } else {
            res.status = 400;
            res.set_content("no such hostile answer", "text/plain");
        }
    };
    const char* route = R"(/hostile/([a-z0-9-]+)(/.*)?)";
    server.Get(route, answer);
    server.Delete(route, answer);
    // Bodies of POSTs are read by the library before the handler runs; these are small form posts.
    server.Post(route, answer);
}

}  // namespace testserver
