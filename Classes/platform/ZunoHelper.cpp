// Device report: a single form POST per launch; the answer is only logged.
#include "platform/ZunoHelper.h"

#include <cstdio>

#include "app/Settings.h"
#include "engine/base/log.h"
#include "engine/net/http_facility.h"
#include "platform/NativeUtils.h"

using engine::network::HttpClient;
using engine::network::HttpRequest;
using engine::network::HttpResponse;

// Posts a device identifier and product code as a form to the configured report server and logs
// the outcome. postData() fetches the identifier through the Java bridge, builds the body and
// hands the request to the HTTP client, which later answers through httpCompleted(). Nothing here
// limits repeats: each postData() call with a server configured sends another request.
ZunoHelper* ZunoHelper::getInstance() {
    static ZunoHelper instance;
    return &instance;
}

namespace {

std::string formEncode(const std::string& text) {
    std::string out;
    // Iterating as unsigned char keeps bytes from 0x80 up positive, so they print as two hex
    // digits.
    for (unsigned char ch : text) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
            ch == '_' || ch == '.' || ch == '*') {
            out += static_cast<char>(ch);
        } else if (ch == ' ') {
            out += '+';
        } else {
            // Room for a percent sign, two digits and the terminator: "/" becomes %2F, and a
            // two-byte UTF-8 character becomes two such groups.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", ch);
            out += buf;
        }
    }
    return out;
}

}  // namespace

std::string ZunoHelper::buildBody(const std::string& identifier) {
    // Only the identifier is encoded; the product code goes in as it is, so it must already be
    // valid form text.
    return "imei=" + formEncode(identifier) + "&ptcode=" + settings::reportProductCode() + "&phoneType=2&clcode=1002";
}

void ZunoHelper::postData() {
    if (settings::reportBaseUrl().empty()) {
        // A build for which no report server is deployed (the desktop default) sends nothing.
        engine::log("ZunoHelper: no report server is configured; the device report is not sent");
        return;
    }
    // Ours until sent; the client keeps its own reference until the answer has been delivered.
    auto* request = new HttpRequest();
    request->setUrl(settings::reportBaseUrl() + "/services/uploadimei.action");
    request->setRequestType(HttpRequest::Type::POST);
    // Capturing this is sound because the sole instance handed out is a function-local static that
    // lasts until program exit.
    request->setResponseCallback(
        [this](HttpClient* client, HttpResponse* response) { httpCompleted(client, response); });

    std::string identifier = NativeUtils::callStringMethod("com/zunogame/nativeactivity/ZunoHelper", "getUUID");
    std::string body = buildBody(identifier);
    engine::log("%s", body.c_str());
    request->setRequestData(body.data(), body.size());
    HttpClient::getInstance()->send(request);
    // Gives up the reference from new; the request must not be used here afterwards.
    request->release();
}

void ZunoHelper::httpCompleted(HttpClient* client, HttpResponse* response) {
    if (!response) {
        engine::log("Log:response =null,plase check it.");
        return;
    }
    // Logged for failures as well, so the response code is on record before the error text.
    engine::log("ZunoHelper: device report request finished (code %ld)", response->getResponseCode());
    if (response->isSucceed()) return;
    // The client's last error is preferred, with the response's own buffer used when no client was
    // passed.
    engine::log("ERROR BUFFER:%s", client ? client->lastError().c_str() : response->getErrorBuffer().c_str());
}
